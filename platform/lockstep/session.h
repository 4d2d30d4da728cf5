// Between the files of platform/lockstep/.
#pragma once

#include <string>

#include "platform/lockstep/lockstep.h"

std::int64_t lockstep_now();
// Pumps the link and waits until the host's disk answer k is here whole;
// none when the session ended first (or the room went silent).
const online::DiskAnswer* lockstep_wait_disk_answer(std::int64_t k);
// The session cannot go on: one line, and the program ends (status 1).
[[noreturn]] void lockstep_end_now(const std::string& why);

extern const SettingsDisk lockstep_settings_disk;
online::DiskAnswer lockstep_start_answer(const SettingsRead& read);
