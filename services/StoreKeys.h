#pragma once
// Every key the game keeps in its two preference stores, in one place. Code uses these names and
// builders instead of literals, so a key is spelled once. Types and missing-value defaults:
//
// Tamper-resistant store
//   Currentweapontools  int    weapon tools (WeaponToolsCounter); missing reads as the counter's value
//   Balance2            float  money; 0 when missing, created as 1 by the menu
//   key<i>              int    keys of case i; created as 3 by the case screen
//   inv_count           int    inventory records ever written; never decreases
//   InvId<n>            text   item code "c-t-i" of record n, or "e-e-e" once sold
//   CasesAll            int    cases opened to the end
//   Timedreward         int    1 while the six timed-reward skins are lent
//   Dao1 ... Blaser     int    worn skin per skinnable weapon, 0 = default look
//   Weapon<name>        text   "buyed" once the shop weapon was bought
//   WeaponPrice<name>   int    last price shown for that weapon (never read)
//   AWPUnlock ...       int    presence unlocks the rifle in play
//   Level               int    player level
//   CurrentXp, MaxXp    text   doubles as decimal text; CurrentXp's absence means no save
//   achievement<i>      int    progress of achievement i
//   PlayerName          text   display name in rooms
//   SteamID             text   linked Steam ID
//   LastRewardTime, LastReward, TimedRewardsTime  kept by the reward-timer kit
// Plain store
//   GpdrSelected text, SelectedFrom int, CONTROLS int, AudioVolume float,
//   AUDIO_MANAGER<channel> float, XX_MAXX_LEVEL int (1), XX_START_ROUND int (1),
//   XX_START_SPAWNER int (0), Moregames int, AdIntervalSeconds float (180)
//
// Built keys join the prefix and a decimal number (no leading zeros) or a name, no separator.
#include <string>
#include <string_view>

namespace bm::keys {

// Wallet and cases.
inline constexpr const char* Currentweapontools = "Currentweapontools";
inline constexpr const char* Balance2 = "Balance2";
inline constexpr const char* KeyPrefix = "key";
inline constexpr const char* InvCount = "inv_count";
inline constexpr const char* InvIdPrefix = "InvId";
inline constexpr const char* CasesAll = "CasesAll";
inline constexpr const char* Timedreward = "Timedreward";

// Worn skins, one per skinnable weapon.
inline constexpr const char* Dao1 = "Dao1";
inline constexpr const char* Sar21 = "Sar21";
inline constexpr const char* M4V1 = "M4V1";
inline constexpr const char* M39 = "M39";
inline constexpr const char* MP5 = "MP5";
inline constexpr const char* Deagle = "Deagle";
inline constexpr const char* M87 = "M87";
inline constexpr const char* M79 = "M79";
inline constexpr const char* AK47 = "AK47";
inline constexpr const char* RPG = "RPG";
inline constexpr const char* STW = "STW";
inline constexpr const char* Blaser = "Blaser";

// Weapon shop.
inline constexpr const char* WeaponPrefix = "Weapon";
inline constexpr const char* WeaponPricePrefix = "WeaponPrice";
inline constexpr const char* AWPUnlock = "AWPUnlock";
inline constexpr const char* MK16Unlock = "MK16Unlock";
inline constexpr const char* SR25Unlock = "SR25Unlock";
inline constexpr const char* Bought = "buyed";  // the only value ever written under Weapon<name>

// Experience and achievements.
inline constexpr const char* Level = "Level";
inline constexpr const char* CurrentXp = "CurrentXp";
inline constexpr const char* MaxXp = "MaxXp";
inline constexpr const char* AchievementPrefix = "achievement";

// Profile.
inline constexpr const char* PlayerName = "PlayerName";
inline constexpr const char* SteamID = "SteamID";

// Reward timers (written by the reward-timer kit only).
inline constexpr const char* LastRewardTime = "LastRewardTime";
inline constexpr const char* LastReward = "LastReward";
inline constexpr const char* TimedRewardsTime = "TimedRewardsTime";

// Plain store.
inline constexpr const char* GpdrSelected = "GpdrSelected";
inline constexpr const char* GpdrSelectedValue = "Selected";
inline constexpr const char* SelectedFrom = "SelectedFrom";
inline constexpr const char* CONTROLS = "CONTROLS";
inline constexpr const char* AudioVolume = "AudioVolume";
inline constexpr const char* AudioManagerPrefix = "AUDIO_MANAGER";
inline constexpr const char* MaxLevel = "XX_MAXX_LEVEL";
inline constexpr const char* StartRound = "XX_START_ROUND";
inline constexpr const char* StartSpawner = "XX_START_SPAWNER";
inline constexpr const char* Moregames = "Moregames";
inline constexpr const char* AdIntervalSeconds = "AdIntervalSeconds";  // the unasked advertisements' cap

// The tombstone a sold inventory record holds.
inline constexpr const char* SoldItem = "e-e-e";

inline std::string key(int caseIndex) { return KeyPrefix + std::to_string(caseIndex); }
inline std::string invId(int record) { return InvIdPrefix + std::to_string(record); }
inline std::string achievement(int index) { return AchievementPrefix + std::to_string(index); }
inline std::string weapon(std::string_view name) { return WeaponPrefix + std::string(name); }
inline std::string weaponPrice(std::string_view name) { return WeaponPricePrefix + std::string(name); }
inline std::string audioManager(std::string_view channel) { return AudioManagerPrefix + std::string(channel); }

}  // namespace bm::keys
