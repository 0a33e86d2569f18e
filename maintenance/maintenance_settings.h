#pragma once
// The few settings of the maintenance windows, read from the settings file (kSettingsFileName) in the data
// folder: [System] ServicePassword, and in [Update] the version file's and the download page's
// addresses and the four link targets of the About picture. Empty addresses (the default) mean no
// update check and links that open nothing.
#include <array>
#include <filesystem>
#include <string>

namespace tq {

struct MaintenanceSettings {
    std::string ServicePassword = "vorpal";  // an empty or missing value keeps this default
    std::string VersionUrl;
    std::string DownloadUrl;
    // The About picture's links, in the order of its rectangles: mail, web site, chat, shop.
    std::array<std::string, 4> AboutLinks;
};

MaintenanceSettings ReadMaintenanceSettings(const std::filesystem::path& settingsFile);

}  // namespace tq
