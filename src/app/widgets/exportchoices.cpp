/*
 * Keeps unreadable settings from stopping a dialog, and builds the row of marking buttons. The
 * readers ask for existence and content before reading, so a missing list, an unknown name and an
 * empty value take the same way out as a KvError.
 */
#include "app/widgets/exportchoices.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

#include "document/kverror.h"
#include "document/variablelist.h"

QString RememberedStr(TVariableList* db, const QString& name, const QString& fallback)
{
    try {
        return db && db->Exists(name) && !db->IsEmpty(name) ? db->GetStr(name) : fallback;
    } catch (const KvError&) {
        return fallback;
    }
}

int RememberedInt(TVariableList* db, const QString& name, int fallback)
{
    try {
        return db && db->Exists(name) && !db->IsEmpty(name) ? db->GetInt(name) : fallback;
    } catch (const KvError&) {
        return fallback;
    }
}

bool RememberedBool(TVariableList* db, const QString& name)
{
    try {
        // No fallback argument here: whatever cannot be read counts as false.
        return db && db->Exists(name) && !db->IsEmpty(name) && db->GetBool(name);
    } catch (const KvError&) {
        return false;
    }
}

QGroupBox* NewMarkGroup(QWidget* parent, QButtonGroup* marks, int checked)
{
    auto* group = new QGroupBox(QStringLiteral("Eksportuj z napisem:"), parent);
    group->setObjectName(QStringLiteral("rdgOrigCopy"));
    auto* lay = new QHBoxLayout(group);
    const QStringList captions{QStringLiteral("Oryginał"), QStringLiteral("Kopia"), QStringLiteral("Oryginał/kopia")};
    // The loop index becomes the button id, so the caption order decides what a stored number
    // means.
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions.at(i), group);
        marks->addButton(b, i);
        lay->addWidget(b);
    }
    // An id without a button leaves the group with nothing checked.
    if (QAbstractButton* b = marks->button(checked))
        b->setChecked(true);
    return group;
}
