/*
 * Holds one process-wide settings object, read by reference and replaced whole.
 */
#include "document/modelsettings.h"

namespace {
TModelSettings g_settings;
}

const TModelSettings& ModelSettings()
{
    return g_settings;
}

void SetModelSettings(const TModelSettings& settings)
{
    g_settings = settings;
}
