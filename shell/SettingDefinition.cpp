/*
 * Holds a setting's value in the member that matches its type and keeps the store in step with it.
 * Construction reads the store, getters answer from memory, and setters refuse a wrong type or an
 * equal value before they write and save. CheckType guards both directions, but only the setters
 * act on its result.
 */
#include "shell/SettingDefinition.h"

#include "engine/OakUtils.h"

#include <csignal>
#include <fstream>
#include <string>

namespace {

const char* TypeName(SettingDataType type)
{
    switch (type) {
    case SettingDataType::String: return "String";
    case SettingDataType::Float: return "Float";
    case SettingDataType::Int: return "Int";
    }
    return "?";
}

// Linux reports the tracing process in the TracerPid line, with 0 for none. The prefix is 10
// characters long, and stoi skips the blank after it. If the file cannot be read, the answer is
// false.
[[maybe_unused]] bool DebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("TracerPid:", 0) == 0) {
            return std::stoi(line.substr(10)) != 0;
        }
    }
    return false;
}

} // namespace

SettingDefinition::SettingDefinition(std::string settingName, std::int32_t defaultValue, Oak::PreferenceStore& store)
    : m_name(std::move(settingName)), m_dataType(SettingDataType::Int), m_store(&store)
{
    // The default is only passed to the read; no write or save is requested here.
    m_valueInt = store.GetInt(m_name, defaultValue);
}

SettingDefinition::SettingDefinition(std::string settingName, float defaultValue, Oak::PreferenceStore& store)
    : m_name(std::move(settingName)), m_dataType(SettingDataType::Float), m_store(&store)
{
    m_valueFloat = store.GetFloat(m_name, defaultValue);
}

SettingDefinition::SettingDefinition(std::string settingName, std::string defaultValue, Oak::PreferenceStore& store)
    : m_name(std::move(settingName)), m_dataType(SettingDataType::String), m_store(&store)
{
    m_valueString = store.GetString(m_name, std::move(defaultValue));
}

bool SettingDefinition::Exists() const
{
    return m_store->HasKey(m_name);
}

std::int32_t SettingDefinition::GetInt() const
{
    // The result is not used: on a setting of another type the caller gets the member's initial 0.
    CheckType(SettingDataType::Int);
    return m_valueInt;
}

float SettingDefinition::GetFloat() const
{
    CheckType(SettingDataType::Float);
    return m_valueFloat;
}

const std::string& SettingDefinition::GetString() const
{
    // On a setting of another type this returns the empty string that construction left.
    CheckType(SettingDataType::String);
    return m_valueString;
}

bool SettingDefinition::SetInt(std::int32_t newValue)
{
    // Both refusals return false, which LocalSettings takes as nothing to announce. With 0 held,
    // setting 1 returns true, and setting 1 again returns false.
    if (!CheckType(SettingDataType::Int) || newValue == m_valueInt) {
        return false;
    }
    m_valueInt = newValue;
    m_store->SetInt(m_name, newValue);
    Save();
    return true;
}

bool SettingDefinition::SetFloat(float newValue)
{
    // Exact comparison on purpose: any other value is a change.
    if (!CheckType(SettingDataType::Float) || newValue == m_valueFloat) {
        return false;
    }
    // NaN differs even from itself, so setting it counts as a change each time.
    m_valueFloat = newValue;
    m_store->SetFloat(m_name, newValue);
    Save();
    return true;
}

bool SettingDefinition::SetString(const std::string& newValue)
{
    if (!CheckType(SettingDataType::String) || newValue == m_valueString) {
        return false;
    }
    m_valueString = newValue;
    m_store->SetString(m_name, newValue);
    Save();
    return true;
}

bool SettingDefinition::CheckType(SettingDataType dataType) const
{
    if (dataType == m_dataType) {
        return true;
    }
#ifndef NDEBUG
    OakUtils::LogError("Setting " + m_name + " is of type " + TypeName(m_dataType) + ", not " + TypeName(dataType));
    if (DebuggerAttached()) {
        // SIGTRAP ends a process by default, hence the check for a debugger first.
        std::raise(SIGTRAP);
    }
#else
    (void)TypeName;
#endif
    return false;
}

void SettingDefinition::Save()
{
    m_store->Save();
}
