#pragma once
// Names of the deployment settings the service layer reads (settings.json in the data folder, or
// the environment: "ads_banner_id" <- BURSTWOOD_ADS_BANNER_ID). See services/SETTINGS.md. None
// has a built-in value and no value is ever written to the log.
#include <string_view>

namespace settings_keys {
inline constexpr std::string_view kStoreUrlAndroid = "store_url_android";
inline constexpr std::string_view kStoreUrlIos = "store_url_ios";
inline constexpr std::string_view kStorePagePrefix = "store_page_prefix";
inline constexpr std::string_view kAppIdentifier = "app_identifier";
inline constexpr std::string_view kSupportEmail = "support_email";
inline constexpr std::string_view kAdsAppId = "ads_app_id";
inline constexpr std::string_view kAdsBannerId = "ads_banner_id";
inline constexpr std::string_view kAdsInterstitialId = "ads_interstitial_id";
inline constexpr std::string_view kAdsVideoId = "ads_video_id";
inline constexpr std::string_view kAdsSecondGameId = "ads_second_game_id";
inline constexpr std::string_view kRemoteConfigUrl = "remote_config_url";
inline constexpr std::string_view kCrossPromoBundleUrl = "cross_promo_bundle_url";
inline constexpr std::string_view kLevelStoreUrl = "level_store_url";
inline constexpr std::string_view kLevelStoreToken = "level_store_token";
}  // namespace settings_keys
