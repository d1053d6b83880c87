#pragma once

#include <QString>

#include "output/export/fa3writer.h"

// "test", "demo", "prod"; false for anything else.
bool KsefEnvFromName(const QString& name, TKsefEnv& env);
QString KsefEnvName(TKsefEnv env);
// The value of the KsefSrodowisko setting (0 test, 1 demo, 2 production).
TKsefEnv KsefEnvFromSetting(int value);
// The API's base address, with its /v2.
QString KsefApiBase(TKsefEnv env);
