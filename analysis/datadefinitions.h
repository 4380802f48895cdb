#pragma once
// Reference texts of the "Data Definitions" page: the columns of every saved file
// and how to read it into R and SPSS.
#include <QList>
#include <QString>

namespace vesk::analysis {

struct DefinitionPage {
    QString tab; // tab caption; "App/..." tabs sit on the "App" tab
    QString text;
};

const QList<DefinitionPage> &dataDefinitions();

} // namespace vesk::analysis
