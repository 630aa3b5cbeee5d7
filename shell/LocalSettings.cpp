/*
 * Keeps a table row for each setting, with its store key and default, and builds from it the map
 * of SettingDefinition objects that the typed getters and setters go through. A setter passes the
 * value to its definition, and only when that returns true does Announce raise an event on the
 * bus. Instance() ties the shared object to the application's current preference store and
 * rebuilds it when that store is a different one.
 */
#include "shell/LocalSettings.h"

#include "engine/Application.h"
#include "shell/EventManager.h"

#include <variant>

std::unique_ptr<LocalSettings> LocalSettings::_instance;

namespace {

// The literal in a row picks the type of its default: -1 makes an integer, "" a string.
struct SettingRow {
    LocalSettingType type;
    const char* key;
    std::variant<std::int32_t, float, const char*> defaultValue;
};

// Keys as stored on users' devices, "SETTING." and "SETTINGS." prefixes both.
constexpr SettingRow SETTING_ROWS[] = {
    {LocalSettingType::FilterGenre, "FILTER.GENRE", -1},
    {LocalSettingType::FilterClassics, "FILTER.CLASSICS", 0},
    {LocalSettingType::FilterMulti, "FILTER.MULTI", 0},
    {LocalSettingType::PlayerName, "PROFILE.PLAYER_NAME", ""},
    {LocalSettingType::SettingAspectRatio, "SETTING.ASPECT_RATIO", 0},
    {LocalSettingType::SettingMuteAudio, "SETTING.MUTE_AUDIO", 0},
    {LocalSettingType::SettingShader, "SETTING.SHADER", 0},
    {LocalSettingType::SettingDisplayDebug, "SETTING.DISPLAY_DEBUG", 0},
    {LocalSettingType::SettingSmoothTexture, "SETTING.SMOOTH_TEXTURE", 0},
    {LocalSettingType::SettingFilterLobbies, "SETTING.FILTER_LOBBIES", 0},
    {LocalSettingType::SettingServerSelection, "SETTINGS.SERVER_SELECTION", 0},
    {LocalSettingType::SettingRomPath, "SETTINGS.ROM_PATH", ""},
    {LocalSettingType::SettingReplaysKept, "SETTING.REPLAYS_KEPT", 50},
    {LocalSettingType::SettingNetworkPanel, "SETTING.NETWORK_PANEL", 0},
};

} // namespace

LocalSettings& LocalSettings::Instance()
{
    // Made again when the application's store was replaced (another data folder).
    std::shared_ptr<Oak::PreferenceStore> store = Oak::Application::SharedPreferences();
    // Stores are compared by address, not by content. Rebuilding destroys the old object, so a
    // reference from an earlier call must not be kept across a change of store.
    if (!_instance || _instance->m_store != store) {
        _instance = std::make_unique<LocalSettings>(std::move(store));
    }
    return *_instance;
}

LocalSettings::LocalSettings(std::shared_ptr<Oak::PreferenceStore> store) : m_store(std::move(store))
{
    // The visit hands each default over in its own type, so that the definition is constructed
    // from an integer, a float or a C string. It uses m_store because the parameter has been moved
    // from.
    for (const SettingRow& row : SETTING_ROWS) {
        std::visit([&](auto defaultValue) { m_settingDefinitions.try_emplace(row.type, row.key, defaultValue, *m_store); },
                   row.defaultValue);
    }
}

// Definition() looks up with at(), so a property without a table row throws std::out_of_range,
// here and in the getters and setters below.
bool LocalSettings::HasProperty(LocalSettingType property) const
{
    return Definition(property).Exists();
}

std::int32_t LocalSettings::TryGetIntProperty(LocalSettingType property) const
{
    return Definition(property).GetInt();
}

float LocalSettings::TryGetFloatProperty(LocalSettingType property) const
{
    return Definition(property).GetFloat();
}

const std::string& LocalSettings::TryGetStringProperty(LocalSettingType property) const
{
    return Definition(property).GetString();
}

void LocalSettings::SetIntProperty(LocalSettingType property, std::int32_t value)
{
    if (Definition(property).SetInt(value)) {
        Announce(property);
    }
}

void LocalSettings::SetFloatProperty(LocalSettingType property, float value)
{
    if (Definition(property).SetFloat(value)) {
        Announce(property);
    }
}

void LocalSettings::SetStringProperty(LocalSettingType property, const std::string& value)
{
    if (Definition(property).SetString(value)) {
        Announce(property);
    }
}

// Searches the table itself, so it needs no instance, and a property without a row gives an empty
// key instead of an exception.
const char* LocalSettings::KeyOf(LocalSettingType property)
{
    for (const SettingRow& row : SETTING_ROWS) {
        if (row.type == property) {
            return row.key;
        }
    }
    return "";
}

void LocalSettings::Announce(LocalSettingType property) const
{
    // The definition has already taken the change, so without a bus only the announcement is
    // skipped. The event carries the setting's number, such as 5 for SettingMuteAudio, and
    // listeners read the new value themselves.
    if (EventManager* bus = EventManager::Instance()) {
        bus->TriggerEvent(EventIndex::SETTING_UPDATED, static_cast<std::int32_t>(property));
    }
}
