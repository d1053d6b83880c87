#pragma once

#include <functional>

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "document/doksprzedazy.h"
#include "document/lang.h"
#include "document/podmiot.h"
#include "document/towar.h"
#include "document/xmlvalues.h"

// A seller, a buyer and `lines` more goods lines of the benchmarks' invoices.
inline void FillBenchInvoice(TDokSprzedazy& d, int lines)
{
    d.SetFormaPl(1, QStringLiteral("przelew"));
    d.Sprzedawca().SetName(QStringLiteral("Sklep"));
    d.Sprzedawca().SetAddress(QStringLiteral("Rynek 1, Kraków"));
    d.Sprzedawca().SetCountryCode(QStringLiteral("PL"));
    d.Nabywca().SetName(QStringLiteral("Klient"));
    d.Nabywca().SetAddress(QStringLiteral("Długa 2, Gdańsk"));
    d.Nabywca().SetCountryCode(QStringLiteral("PL"));
    d.Nabywca().ID = 0; // not added to the customers table
    const int first = d.Towary().Count();
    for (int i = first; i < first + lines; ++i)
        d.Towary().NewTowar(QStringLiteral("S%1").arg(i), QStringLiteral("Towar numer %1 o dość długiej nazwie").arg(i),
                            QString(), QString(), QStringLiteral("szt."), QString(), QString(), -1, 1 + i % 5,
                            Money::fromRaw(123450 + 17 * i), false, false, 0, Money::fromRaw(2300), Money(), 0, Money(),
                            QString(), QString(), ZeroDate(), Money(), false);
}

// The benchmarks' main: an offscreen GUI application (printouts need fonts) with the label
// files of the source tree. `before`, when given, may answer the call itself (a helper run of
// the program) by returning an exit status; -1 goes on to the benchmarks.
inline int BenchMain(int argc, char** argv, const std::function<int()>& before = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    SetLanguageFolder(QStringLiteral(KV_SOURCE_DIR "/data/lang"));
    LoadLanguageFiles();
    if (before) {
        if (const int status = before(); status >= 0)
            return status;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
