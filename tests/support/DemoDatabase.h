#pragma once

#include <QString>

namespace testsupport {

// Creates a demo database with scripts/make-demo-db through the embedded engine. Returns the
// database path, or an empty text after a QTest failure message.
struct DemoOptions
{
    int lines = 300; // document lines
    QString owner = QStringLiteral("SYSDBA");
};
QString createDemoDatabase(const QString &folder, const DemoOptions &options = {});

// The same script's schema alone, without data: a database the explorer accepts.
QString createEmptyProductDatabase(const QString &folder, const QString &owner = QStringLiteral("SYSDBA"));

// A database without the product's tables (created with isql-fb).
QString createForeignDatabase(const QString &folder);

// Runs SQL through isql-fb on an embedded database; false and a warning on failure.
bool runIsql(const QString &database, const QString &sql, const QString &user = QStringLiteral("SYSDBA"));

QString sourceDir();
QString binDir();

} // namespace testsupport
