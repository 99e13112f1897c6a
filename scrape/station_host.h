#pragma once

// The station's web host, optionally with ":port". Each executable links its
// own definition (station_host.cpp, compiled with VANTIRO_STATION_HOST_TEXT),
// so the real program and the test build can talk to different stations.
extern const char* const kStationHost;

constexpr const char* kPlaylistPagePath = "/core/playlist.php3";
constexpr const char* kStartPagePath = "/core/";
