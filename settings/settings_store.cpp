#include "settings_store.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <variant>

namespace quenbrix {

namespace {

// A window coordinate: an integer that must fit 16 bits to be applied.
struct CoordinateSetting {
    std::int32_t WindowPosition::*field;
    std::int32_t defaultValue;
};

// A directory setting: a text taken as it stands.
struct DirectorySetting {
    std::string DirectorySettings::*field;
    std::string_view defaultValue;
};

// An on-or-off setting: 1 or 0.
struct SwitchSetting {
    bool OutputChoices::*field;
    bool defaultValue;
};

// The choice for an existing output file: one of the words of kExistingFileWords.
struct ExistingFileSetting {
    ExistingFileChoice OutputChoices::*field;
    ExistingFileChoice defaultValue;
};

struct SettingKey {
    std::string_view section;
    std::string_view key;
    std::variant<CoordinateSetting, DirectorySetting, SwitchSetting, ExistingFileSetting> value;
};

const std::pair<ExistingFileChoice, std::string_view> kExistingFileWords[] = {
    {ExistingFileChoice::AskFirst, "Ask"},
    {ExistingFileChoice::Replace, "Replace"},
    {ExistingFileChoice::Rename, "Rename"},
    {ExistingFileChoice::Skip, "Skip"},
};

bool SameWord(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

ExistingFileChoice ExistingFileFromWord(std::string_view word, ExistingFileChoice defaultValue) {
    for (const auto& [choice, name] : kExistingFileWords) {
        if (SameWord(word, name)) {
            return choice;
        }
    }
    return defaultValue;
}

std::string WordOf(ExistingFileChoice choice) {
    for (const auto& [known, name] : kExistingFileWords) {
        if (known == choice) {
            return std::string(name);
        }
    }
    return std::string(kExistingFileWords[0].second);
}

constexpr std::int32_t kDefaultCoordinate = 40;

// Every value of the settings file, in the order of loading and saving. A file that the save creates
// from nothing gets its sections in the order of their first key here.
const SettingKey kSettingKeys[] = {
    {"Position", "Top", CoordinateSetting{&WindowPosition::Top, kDefaultCoordinate}},
    {"Position", "Left", CoordinateSetting{&WindowPosition::Left, kDefaultCoordinate}},
    {"Config", "StartDir", DirectorySetting{&DirectorySettings::StartDir, kDefaultDirSetting}},
    {"Config", "DeCodeToDir", DirectorySetting{&DirectorySettings::DeCodeToDir, kDefaultDirSetting}},
    {"Config", "KeepLongNames", SwitchSetting{&OutputChoices::KeepLongNames, false}},
    {"Config", "ExistingFiles",
     ExistingFileSetting{&OutputChoices::ExistingFiles, ExistingFileChoice::AskFirst}},
    {"Config", "IncompleteYenc", SwitchSetting{&OutputChoices::IncompleteYenc, false}},
};

bool FitsSixteenBits(std::int32_t value) {
    return value >= std::numeric_limits<std::int16_t>::min() &&
           value <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace

SettingsStore::SettingsStore(std::string fileName, IniFileSystem& files)
    : m_fileName(std::move(fileName)), m_files(files) {}

StoredSettings SettingsStore::Load() const {
    std::vector<IniKey> keys;
    for (const SettingKey& entry : kSettingKeys) {
        keys.push_back({entry.section, entry.key});
    }
    // One read and one pass for all of them: the file may be far bigger than what it holds for us.
    const std::vector<std::optional<std::string>> found = TIniFile(m_fileName, m_files).Read().Find(keys);
    StoredSettings settings{};
    for (std::size_t i = 0; i < std::size(kSettingKeys); ++i) {
        const SettingKey& entry = kSettingKeys[i];
        if (const auto* coordinate = std::get_if<CoordinateSetting>(&entry.value)) {
            // As TIniFile::ReadInteger reads it: a missing key is the empty text, which no integer is.
            const std::int32_t value = StrToIntDef(found[i].value_or(""), coordinate->defaultValue);
            settings.Position.*coordinate->field = FitsSixteenBits(value) ? value : coordinate->defaultValue;
        } else if (const auto* onOff = std::get_if<SwitchSetting>(&entry.value)) {
            const std::int32_t value = StrToIntDef(found[i].value_or(""), -1);
            settings.Output.*onOff->field = value == 0 || value == 1 ? value == 1 : onOff->defaultValue;
        } else if (const auto* existing = std::get_if<ExistingFileSetting>(&entry.value)) {
            settings.Output.*existing->field =
                ExistingFileFromWord(found[i].value_or(""), existing->defaultValue);
        } else {
            const DirectorySetting& directory = std::get<DirectorySetting>(entry.value);
            settings.Directories.*directory.field = found[i].value_or(std::string(directory.defaultValue));
        }
    }
    return settings;
}

void SettingsStore::Save(const StoredSettings& settings) const {
    TIniFile(m_fileName, m_files).WriteValues(ValuesToSave(settings));
}

std::vector<IniValue> SettingsStore::ValuesToSave(const StoredSettings& settings) {
    std::vector<IniValue> values;
    for (const SettingKey& entry : kSettingKeys) {
        if (const auto* coordinate = std::get_if<CoordinateSetting>(&entry.value)) {
            values.push_back(
                {entry.section, entry.key, std::to_string(settings.Position.*coordinate->field)});
        } else if (const auto* onOff = std::get_if<SwitchSetting>(&entry.value)) {
            values.push_back({entry.section, entry.key, settings.Output.*onOff->field ? "1" : "0"});
        } else if (const auto* existing = std::get_if<ExistingFileSetting>(&entry.value)) {
            values.push_back({entry.section, entry.key, WordOf(settings.Output.*existing->field)});
        } else {
            values.push_back({entry.section, entry.key,
                              settings.Directories.*std::get<DirectorySetting>(entry.value).field});
        }
    }
    return values;
}

}  // namespace quenbrix
