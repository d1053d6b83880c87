#pragma once

#include <QString>

// The public environments of the e-invoice service.
enum class TKsefEnv { Test, Demo, Prod };

// "test", "demo", "prod"; false for anything else.
bool KsefEnvFromName(const QString& name, TKsefEnv& env);
QString KsefEnvName(TKsefEnv env);
QString KsefEnvTitle(TKsefEnv env); // Polish, for lists
// The API's base address (with its /v2) and the address the verification codes point to.
QString KsefApiBase(TKsefEnv env);
QString KsefQrBase(TKsefEnv env);
