// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The pages a browser shows: the service's home page (also the clients' connection test), the
// terms of use, the documentation of the answers' errors, and short message pages.
namespace ParlonService::Pages {

struct HomeContent
{
    QString engineName;
    QList<std::pair<QString, QString>> pairs; // catalogue codes; empty means any pair
    QStringList engineModes;                  // the installed directed pairs, for reference
    QString faults;                           // the faults in force, "none" normally
};

QByteArray home(const HomeContent &content);
QByteArray terms();
QByteArray errors();
QByteArray message(const QString &title, const QString &text);

} // namespace ParlonService::Pages
