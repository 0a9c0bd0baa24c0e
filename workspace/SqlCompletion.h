#pragma once

#include "db/Catalog.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

// What the editor offers to complete the name being typed, worked out from the text around the
// caret and the database's catalog, read once and kept: after FROM, JOIN, UPDATE and INTO the
// tables and views; after "ALIAS." or "TABLE." the columns of that table; after ":" the
// built-in parameters; elsewhere the columns of the tables the statement names, the tables, the
// keywords and the parameters. A name matches when it begins with what was typed, letter case
// and accents aside. Names are inserted as the database has them, between double quotes when
// they are not plain upper-case identifiers.
class SqlCompletion
{
public:
    enum class Kind { Column, Table, View, Keyword, Parameter };

    struct Item
    {
        QString insert; // the text that replaces what was typed
        QString description; // shown beside it; may be empty
        Kind kind;
    };

    struct Proposal
    {
        qsizetype start = 0; // of what was typed (its opening quote or colon included)
        qsizetype end = 0; // of what an item replaces: the caret, or past a closing quote
        QString typed;
        QList<Item> items;
    };

    SqlCompletion();
    ~SqlCompletion();

    void setCatalog(std::shared_ptr<const db::Catalog> catalog);
    bool hasCatalog() const { return m_catalog != nullptr; }

    // The names that complete the one typed right before `caret`; no items where nothing is
    // being typed and `explicitly` is false (a keystroke, not Ctrl+Space), or where the caret
    // stands in a string or a comment.
    Proposal propose(const QString &text, qsizetype caret, bool explicitly) const;

    // The text that names `name` in SQL: as it is, or between double quotes.
    static QString quotedName(const QString &name);

private:
    struct Entry
    {
        QString folded;
        Item item;
    };
    struct Relation
    {
        Entry entry;
        QList<Entry> columns;
    };

    const Relation *relationNamed(const QString &name, bool quoted) const;

    std::shared_ptr<const db::Catalog> m_catalog;
    QList<Relation> m_relations;
    QHash<QString, qsizetype> m_byName; // the name as the database has it
    QList<Entry> m_keywords;
    QList<Entry> m_parameters;
};
