// SPDX-License-Identifier: GPL-3.0-or-later
// The remembered connection: the lists' entry texts in an INI file of the user's
// config folder, so a list that changes its order never picks a wrong port.
#include "connection_memory.h"

#include <QComboBox>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Each remembered list and its key in the file.
struct remembered_list {
    const char* key;
    QComboBox* connection_lists::*list;
};

constexpr remembered_list remembered[] = {
    {"connection/com", &connection_lists::com},
    {"connection/motor", &connection_lists::motor},
    {"connection/front", &connection_lists::front},
    {"connection/back", &connection_lists::back},
};

} // namespace

QString connection_memory::user_file()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/verimo/verimo.conf");
}

void connection_memory::restore(const connection_lists& lists) const
{
    if (file_.isEmpty())
        return;
    const QSettings settings(file_, QSettings::IniFormat);
    for (const remembered_list& r : remembered) {
        QComboBox* list = lists.*r.list;
        const int index = list->findText(settings.value(r.key).toString(), Qt::MatchExactly);
        if (index >= 0)
            list->setCurrentIndex(index);
    }
}

bool connection_memory::save(const connection_lists& lists) const
{
    if (file_.isEmpty())
        return true;
    QSettings settings(file_, QSettings::IniFormat);
    for (const remembered_list& r : remembered)
        settings.setValue(r.key, (lists.*r.list)->currentText());
    settings.sync();
    return settings.status() == QSettings::NoError;
}
