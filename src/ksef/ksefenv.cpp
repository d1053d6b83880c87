#include "ksef/ksefenv.h"

bool KsefEnvFromName(const QString& name, TKsefEnv& env)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("test"))
        env = TKsefEnv::Test;
    else if (n == QLatin1String("demo"))
        env = TKsefEnv::Demo;
    else if (n == QLatin1String("prod"))
        env = TKsefEnv::Prod;
    else
        return false;
    return true;
}

QString KsefEnvName(TKsefEnv env)
{
    switch (env) {
    case TKsefEnv::Test: return QStringLiteral("test");
    case TKsefEnv::Demo: return QStringLiteral("demo");
    case TKsefEnv::Prod: return QStringLiteral("prod");
    }
    return {};
}

QString KsefEnvTitle(TKsefEnv env)
{
    switch (env) {
    case TKsefEnv::Test: return QStringLiteral("testowe");
    case TKsefEnv::Demo: return QStringLiteral("przedprodukcyjne (demo)");
    case TKsefEnv::Prod: return QStringLiteral("produkcyjne");
    }
    return {};
}

QString KsefApiBase(TKsefEnv env)
{
    switch (env) {
    case TKsefEnv::Test: return QStringLiteral("https://api-test.ksef.mf.gov.pl/v2");
    case TKsefEnv::Demo: return QStringLiteral("https://api-demo.ksef.mf.gov.pl/v2");
    case TKsefEnv::Prod: return QStringLiteral("https://api.ksef.mf.gov.pl/v2");
    }
    return {};
}

QString KsefQrBase(TKsefEnv env)
{
    switch (env) {
    case TKsefEnv::Test: return QStringLiteral("https://qr-test.ksef.mf.gov.pl");
    case TKsefEnv::Demo: return QStringLiteral("https://qr-demo.ksef.mf.gov.pl");
    case TKsefEnv::Prod: return QStringLiteral("https://qr.ksef.mf.gov.pl");
    }
    return {};
}
