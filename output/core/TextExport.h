#pragma once

#include "output/core/ExportRows.h"
#include "output/core/GridExport.h"

#include <memory>

class QIODevice;

namespace output {

// The text formats of exportGrid, written to an open device as the lines of `layout`'s view
// are told.
std::unique_ptr<ExportSink> csvSink(const grid::GridData &layout, QIODevice &device);
std::unique_ptr<ExportSink> htmlSink(const grid::GridData &layout, QIODevice &device,
                                     const ExportOptions &options);
std::unique_ptr<ExportSink> xmlSink(const grid::GridData &layout, QIODevice &device,
                                    const ExportOptions &options);

// Html: a page shows a CR LF as one line break; HtmlCell: the line breaks of a table cell a
// spreadsheet pastes, where a bare one would be a blank.
enum class Markup { Xml, Html, HtmlCell };

// Text and attribute values in UTF-8 with the markup characters escaped. In XML line breaks
// and tabs are character references, so that a parser gives back the same text (a raw one in
// an attribute would come back as a blank). Characters neither can hold (controls) become
// U+FFFD.
void appendEscaped(OutputBuffer &out, QStringView text, Markup markup = Markup::Xml);

} // namespace output
