// The level table's transfer lists and "GameData1.gpd", the script-driven
// copy of the current profile record on the save drive ("U:").
//
// Rules: main thread only. Every write goes through the file layer, which
// replaces a file whole or keeps the last one.
#pragma once

#include "game/profiles/GameDataManager.h"

class cFileSystem;

inline constexpr const char* kGameDataFileName = "GameData1.gpd";
inline constexpr const char* kUserDriveRoot = "U:";

// Reads a transfers file (content drive) into the mission: count 0 and no
// list for an empty or missing name, a file that cannot be read, or one with
// more transfers than a mission holds.
void LoadTransferList(MissionInfo& mission, const char* fileName);

// The file system of the save drive "U:" (tests may install their own; null
// restores the drive's).
cFileSystem* GetUserFileSystem();

// The script function SaveData: the current profile record as the block
// "GameData" of a binary file (version 1.0). False with a message when it
// could not be written whole; the last file then stays.
bool SaveGameDataFile();
// The script function LoadData: the block read back over the current profile
// record once it passes the profile checks. False (record unchanged) when the
// file is missing, lacks the block or is damaged.
bool LoadGameDataFile();
