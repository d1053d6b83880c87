#pragma once

#include <QIcon>
#include <QString>

// The program's icons, drawn in code so that they look the same on every desktop and need no
// image plug-ins.
QIcon AppIcon();
// Tool-bar icons by name: "new", "print", "settings", "documents", "customers", "goods",
// "pagewidth", "onepage", "twopages", "prev", "next", "mail", "pdf", "html".
QIcon ToolIcon(const QString& name);
