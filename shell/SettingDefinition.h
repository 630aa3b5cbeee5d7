#pragma once

#include "engine/PreferenceStore.h"
#include "shell/SettingDataType.h"

#include <cstdint>
#include <string>

// One persistent setting: its preference key, its type and its value, read from the
// preference store when created and written through to it on every change.
class SettingDefinition {
public:
    SettingDefinition(std::string settingName, std::int32_t defaultValue, Oak::PreferenceStore& store);
    SettingDefinition(std::string settingName, float defaultValue, Oak::PreferenceStore& store);
    SettingDefinition(std::string settingName, std::string defaultValue, Oak::PreferenceStore& store);
    SettingDefinition(std::string settingName, const char* defaultValue, Oak::PreferenceStore& store)
        : SettingDefinition(std::move(settingName), std::string(defaultValue), store)
    {
    }

    const std::string& GetName() const { return m_name; }
    SettingDataType GetDataType() const { return m_dataType; }

    // The store holds the key: it has been written at least once.
    bool Exists() const;

    std::int32_t GetInt() const;
    float GetFloat() const;
    const std::string& GetString() const;

    // True when the value changed, and was then written and saved. A set of another
    // type than the setting's is refused.
    bool SetInt(std::int32_t newValue);
    bool SetFloat(float newValue);
    bool SetString(const std::string& newValue);

    // True for the setting's own type; otherwise, in development builds, tells the
    // developer (and a debugger, if one is attached).
    bool CheckType(SettingDataType dataType) const;

private:
    void Save();

    std::string m_name;
    SettingDataType m_dataType;
    std::string m_valueString;
    float m_valueFloat = 0.0f;
    std::int32_t m_valueInt = 0;
    Oak::PreferenceStore* m_store;
};
