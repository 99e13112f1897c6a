/*
 * Defines the program's shared settings object, which starts with the defaults its struct
 * declares.
 */
#include "output/output_settings.h"

OutputSettings outputSettings;
