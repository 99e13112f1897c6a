/*
 * Defines the process-wide output settings, which start with the struct's defaults.
 */
#include "app/output_settings.h"

OutputSettings outputSettings;
