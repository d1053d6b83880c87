/*
 * Translates an environment between its short name, its setting number and its API address. The
 * functions keep no state; a value outside the enum gives an empty string.
 */
#include "ksef/ksefenv.h"

bool KsefEnvFromName(const QString& name, TKsefEnv& env)
{
    // " PROD " matches too. On false, env keeps what the caller had in it.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("test"))
        env = TKsefEnv::Test;
    else if (n == QLatin1String("demo"))
        env = TKsefEnv::Demo;
    else if (n == QLatin1String("prod"))
        env = TKsefEnv::Production;
    else
        return false;
    return true;
}

QString KsefEnvName(TKsefEnv env)
{
    switch (env) {
    case TKsefEnv::Test: return QStringLiteral("test");
    case TKsefEnv::Demo: return QStringLiteral("demo");
    case TKsefEnv::Production: return QStringLiteral("prod");
    }
    return {};
}

TKsefEnv KsefEnvFromSetting(int value)
{
    // Everything but 0 and 1 means production, so 7 or -1 selects it as well.
    return value == 0 ? TKsefEnv::Test : value == 1 ? TKsefEnv::Demo : TKsefEnv::Production;
}

QString KsefApiBase(TKsefEnv env)
{
    switch (env) {
    case TKsefEnv::Test: return QStringLiteral("https://api-test.ksef.mf.gov.pl/v2");
    case TKsefEnv::Demo: return QStringLiteral("https://api-demo.ksef.mf.gov.pl/v2");
    case TKsefEnv::Production: return QStringLiteral("https://api.ksef.mf.gov.pl/v2");
    }
    return {};
}
