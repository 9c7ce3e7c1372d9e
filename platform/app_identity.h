#pragma once
// Who the program is to the system: the application's name (the caption of the application's
// message boxes, the per-user settings store's file name) and the maker's name, under which the
// settings store and the COM port links live.

inline constexpr char kAppName[] = "rallyconf";
inline constexpr char kOrganizationName[] = "QuilmarkSystems";
