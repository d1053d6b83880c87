#pragma once

#include <memory>

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/variablelist.h"

// A settings list kept in memory, for dialogs that remember choices.
class TMemSettings : public TVariableList {
public:
    void DeleteStored(const QString&) override {}
    void Save() override {}
    void Load() override {}
};

// A loader holding a document of tests/data/documents.
std::unique_ptr<TDokLoader> OpenTestDocument(const char* name);
