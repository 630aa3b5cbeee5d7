#pragma once

#include "engine/PreferenceStore.h"
#include "shell/LocalSettingType.h"
#include "shell/SettingDefinition.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The user's persistent choices as typed values. Every setting is read from the
// preference store once, when this object is made, and served from memory after that;
// a change is written through to the store at once and announced with SETTING_UPDATED.
class LocalSettings {
public:
    // The settings of the application's preference store, made on first use.
    static LocalSettings& Instance();

    explicit LocalSettings(std::shared_ptr<Oak::PreferenceStore> store);

    // The store holds the setting's key: it has been written at least once.
    bool HasProperty(LocalSettingType property) const;

    std::int32_t TryGetIntProperty(LocalSettingType property) const;
    float TryGetFloatProperty(LocalSettingType property) const;
    const std::string& TryGetStringProperty(LocalSettingType property) const;

    // Writing the value a setting holds already stores nothing and announces nothing.
    void SetIntProperty(LocalSettingType property, std::int32_t value);
    void SetFloatProperty(LocalSettingType property, float value);
    void SetStringProperty(LocalSettingType property, const std::string& value);

    // The preference key of a setting.
    static const char* KeyOf(LocalSettingType property);

private:
    void Announce(LocalSettingType property) const;
    SettingDefinition& Definition(LocalSettingType property) { return m_settingDefinitions.at(property); }
    const SettingDefinition& Definition(LocalSettingType property) const { return m_settingDefinitions.at(property); }

    static std::unique_ptr<LocalSettings> _instance;

    std::shared_ptr<Oak::PreferenceStore> m_store;
    std::map<LocalSettingType, SettingDefinition> m_settingDefinitions;
};
