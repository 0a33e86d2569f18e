#include "maintenance/maintenance_settings.h"

#include "files/profile_file.h"
#include "misc/ini_file.h"

namespace tq {

MaintenanceSettings ReadMaintenanceSettings(const std::filesystem::path& settingsFile) {
    // A file that cannot be read gives every key its default, as a missing one does.
    const IniFile profile = ReadProfileFile(settingsFile).File;
    auto value = [&](const char* section, const char* key) {
        return profile.Read(section, key).value_or("");
    };
    MaintenanceSettings settings;
    if (std::string password = value("System", "ServicePassword"); !password.empty())
        settings.ServicePassword = password;
    settings.VersionUrl = value("Update", "VersionUrl");
    settings.DownloadUrl = value("Update", "DownloadUrl");
    const char* links[] = {"MailLink", "WebLink", "ChatLink", "ShopLink"};
    for (size_t i = 0; i < settings.AboutLinks.size(); ++i)
        settings.AboutLinks[i] = value("Update", links[i]);
    return settings;
}

}  // namespace tq
