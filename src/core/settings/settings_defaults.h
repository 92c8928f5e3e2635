#pragma once
// The settings record's keys, their types and their defaults. The record always holds every
// key of the defaults: loading starts from them and a patch may only change keys that exist.
#include <array>
#include <string_view>

#include "core/settings/settings_reads.h"

namespace mirevo::settings {

// A fresh record with every key at its default.
Record defaults();

// The approved sites that `allowOnly` opens by default: a Quran text, a hadith collection,
// an encyclopedia, a free school and a search engine made for children.
inline constexpr std::array<std::string_view, 5> kDefaultApprovedSites = {
    "quran.com", "sunnah.com", "wikipedia.org", "khanacademy.org", "kiddle.co"};

// The switches that decide which picture detectors the AI worker must load.
inline constexpr std::array<std::string_view, 15> kDetectorKeys = {
    "hideExplicit", "hideImmodest", "hideWomenFaces", "hideWomenBody", "hideParts",
    "partChest",    "partBelly",    "partArms",       "partLegs",      "partButtocks",
    "partFeet",     "partsMen",     "hideMen",        "hideAll",       "preciseParts"};

}  // namespace mirevo::settings
