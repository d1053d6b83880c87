#pragma once

#include <QDate>
#include <QString>

// The VAT register files (JPK_V7M monthly, JPK_V7K quarterly) change their variant with the law:
// variant 1 for periods up to December 2021, variant 2 from January 2022 to January 2026,
// variant 3 from February 2026. Each variant of each form is one row of rules below; the writer
// asks the row and keeps no variant numbers of its own.
struct TJpkV7Form {
    int Variant = 1;
    bool Quarterly = false;
    QString Namespace;     // the form's own (tns)
    QString EtdNamespace;  // the Ministry's common type definitions of that edition (etd)
    QString SchemaVersion; // wersjaSchemy
    int FirstYear = 2020;  // the years the form's header takes
    int LastYear = 9999;
    bool SeparateSwEe = false; // variant 1: SW and EE; later both are WSTO_EE
    bool MarksSplitPayment = false; // variant 1 has MPP in the sales rows
    bool KsefMarks = false;         // variant 3: NrKSeF, OFF, BFK or DI on every sales row

    // "JPK_V7M (3)": the kodSystemowy of the header and the caption users see.
    QString Code() const;
};

// The variant in force for a period that ends on that day.
int JpkV7VariantOfPeriod(const QDate& periodEnd);
// The rules of that form and variant (1, 2 or 3); another variant raises KvError.
const TJpkV7Form& JpkV7Form(bool quarterly, int variant);
