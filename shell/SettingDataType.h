/*
 * Tells a SettingDefinition which of its value members is in use.
 */
#pragma once

enum class SettingDataType { String = 0, Float = 1, Int = 2 };
