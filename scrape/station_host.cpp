/*
 * Defines the host from a macro that the build must supply.
 */
#include "scrape/station_host.h"

const char* const kStationHost = VANTIRO_STATION_HOST_TEXT;
