/*
 * Gives Qt's own dialogs, menus and widgets Portuguese wording by acting as a QTranslator backed
 * by a compile-time table instead of a translation file. The constructor copies the table into
 * m_texts, keyed by Qt's context and English wording joined by keyOf. install() attaches one
 * instance to the application object. From then on Qt asks translate for each text it shows: a
 * match returns the table's Portuguese, and a miss returns a null string, so Qt keeps its English.
 * The disambiguation and plural count Qt passes are not consulted, so a wording gets the same text
 * wherever it occurs in its context.
 */
#include "workspace/InterfaceTexts.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

// One table row. The context and wording are narrow strings because that is how Qt passes them to
// translate. The replacement is a UTF-16 literal, so accented letters such as "ã" or "ç" need no
// decoding from a byte encoding. All three point at string literals, so the rows are valid for the
// whole run and the table can be constexpr.
struct Entry
{
    // The Qt class name the wording is translated under, such as QFileDialog or
    // QPrintSettingsOutput. No context contains a line feed, and keyOf relies on that.
    const char *context;
    // Qt's English wording exactly as Qt asks for it, including '&' mnemonic markers, placeholders
    // such as %1, embedded line feeds and trailing spaces such as "Show ". Any difference and the
    // row never matches.
    const char *source;
    // The replacement keeps the placeholders of the wording, as in "Personalizado (%1mm x %2mm)",
    // so the values Qt puts into the text still land in it. An empty replacement blanks the text
    // on screen.
    const char16_t *text;
};

// Qt's own texts, by the context and wording Qt asks for them with. Shortcut texts ("Alt+Left")
// and key names stay out: Qt reads them back as key sequences. The print preview's commands are
// named by output/PrintPreview itself, which finds them by their English wording.
constexpr Entry Table[] = {
    // Buttons of message boxes, dialog button boxes and the dialogs below.
    {"QPlatformTheme", "OK", u"OK"},
    {"QPlatformTheme", "Cancel", u"Cancelar"},
    {"QPlatformTheme", "Save", u"Guardar"},
    {"QPlatformTheme", "Save All", u"Guardar tudo"},
    {"QPlatformTheme", "Open", u"Abrir"},
    {"QPlatformTheme", "&Yes", u"&Sim"},
    {"QPlatformTheme", "Yes to &All", u"Sim para todos"},
    {"QPlatformTheme", "&No", u"&Não"},
    {"QPlatformTheme", "N&o to All", u"Nã&o para todos"},
    {"QPlatformTheme", "Abort", u"Abortar"},
    {"QPlatformTheme", "Retry", u"Repetir"},
    {"QPlatformTheme", "Ignore", u"&Ignorar"},
    {"QPlatformTheme", "Close", u"Fechar"},
    {"QPlatformTheme", "Discard", u"Descartar"},
    {"QPlatformTheme", "Don't Save", u"Não guardar"},
    {"QPlatformTheme", "Close without Saving", u"Fechar sem guardar"},
    {"QPlatformTheme", "Help", u"A&juda"},
    {"QPlatformTheme", "Apply", u"&Aplicar"},
    {"QPlatformTheme", "Reset", u"&Repor"},
    {"QPlatformTheme", "Restore Defaults", u"&Restaurar predefinições"},
    {"QMessageBox", "Show Details...", u"Mostrar detalhes..."},
    {"QMessageBox", "Hide Details...", u"Ocultar detalhes..."},

    // Context menus of the line, text and SQL editors and of spin boxes.
    {"QLineEdit", "&Undo", u"&Anular"},
    {"QLineEdit", "&Redo", u"&Refazer"},
    {"QLineEdit", "Cu&t", u"Cor&tar"},
    {"QLineEdit", "&Copy", u"&Copiar"},
    {"QLineEdit", "&Paste", u"C&olar"},
    {"QLineEdit", "Delete", u"&Eliminar"},
    {"QLineEdit", "Select All", u"&Seleccionar tudo"},
    {"QWidgetTextControl", "&Undo", u"&Anular"},
    {"QWidgetTextControl", "&Redo", u"&Refazer"},
    {"QWidgetTextControl", "Cu&t", u"Cor&tar"},
    {"QWidgetTextControl", "&Copy", u"&Copiar"},
    {"QWidgetTextControl", "Copy &Link Location", u"Copiar &endereço da ligação"},
    {"QWidgetTextControl", "&Paste", u"C&olar"},
    {"QWidgetTextControl", "Delete", u"&Eliminar"},
    {"QWidgetTextControl", "Select All", u"&Seleccionar tudo"},
    {"QsciScintilla", "&Undo", u"&Anular"},
    {"QsciScintilla", "&Redo", u"&Refazer"},
    {"QsciScintilla", "Cu&t", u"Cor&tar"},
    {"QsciScintilla", "&Copy", u"&Copiar"},
    {"QsciScintilla", "&Paste", u"C&olar"},
    {"QsciScintilla", "Delete", u"&Eliminar"},
    {"QsciScintilla", "Select All", u"&Seleccionar tudo"},
    {"QAbstractSpinBox", "&Select All", u"&Seleccionar tudo"},
    {"QAbstractSpinBox", "&Step up", u"&Aumentar"},
    {"QAbstractSpinBox", "Step &down", u"&Diminuir"},
    {"QScrollBar", "Scroll here", u"Deslocar para aqui"},
    {"QScrollBar", "Left edge", u"Extremo esquerdo"},
    {"QScrollBar", "Top", u"Topo"},
    {"QScrollBar", "Right edge", u"Extremo direito"},
    {"QScrollBar", "Bottom", u"Fundo"},
    {"QScrollBar", "Page left", u"Página à esquerda"},
    {"QScrollBar", "Page up", u"Página acima"},
    {"QScrollBar", "Page right", u"Página à direita"},
    {"QScrollBar", "Page down", u"Página abaixo"},
    {"QScrollBar", "Scroll left", u"Deslocar para a esquerda"},
    {"QScrollBar", "Scroll up", u"Deslocar para cima"},
    {"QScrollBar", "Scroll right", u"Deslocar para a direita"},
    {"QScrollBar", "Scroll down", u"Deslocar para baixo"},
    {"QTabBar", "Scroll Left", u"Deslocar para a esquerda"},
    {"QTabBar", "Scroll Right", u"Deslocar para a direita"},

    // The print preview's own window titles; the page setup dialog borrows this context.
    {"QPrintPreviewDialog", "Print Preview", u"Previzualização de impressão"},
    {"QPrintPreviewDialog", "Page Setup", u"Configurar página"},

    // The print dialog. The copies group shows no caption and the page-range hint no text.
    {"QPrintDialog", "Print", u"Imprimir"},
    {"QPrintDialog", "&Print", u"Im&primir"},
    {"QPrintDialog", "&Options >>", u"&Opções >>"},
    {"QPrintDialog", "&Options <<", u"&Opções <<"},
    {"QPrintDialog", "All Pages", u"Todas"},
    {"QPrintDialog", "Odd Pages", u"Impares"},
    {"QPrintDialog", "Even Pages", u"Pares"},
    {"QPrintDialog", "Print to File (PDF)", u"Imprimir para ficheiro (PDF)"},
    {"QPrintDialog", "Local file", u"Ficheiro local"},
    {"QPrintDialog", "Write PDF file", u"Escrever ficheiro PDF"},
    {"QPrintDialog", "Print To File ...", u"Imprimir para ficheiro..."},
    {"QPrintDialog", "The 'From' value cannot be greater than the 'To' value.",
     u"O número da primeira página não pode ser maior que o da última."},
    {"QPrintDialog", "Left to Right, Top to Bottom", u"Da esquerda para a direita, de cima para baixo"},
    {"QPrintDialog", "Left to Right, Bottom to Top", u"Da esquerda para a direita, de baixo para cima"},
    {"QPrintDialog", "Right to Left, Bottom to Top", u"Da direita para a esquerda, de baixo para cima"},
    {"QPrintDialog", "Right to Left, Top to Bottom", u"Da direita para a esquerda, de cima para baixo"},
    {"QPrintDialog", "Bottom to Top, Left to Right", u"De baixo para cima, da esquerda para a direita"},
    {"QPrintDialog", "Bottom to Top, Right to Left", u"De baixo para cima, da direita para a esquerda"},
    {"QPrintDialog", "Top to Bottom, Left to Right", u"De cima para baixo, da esquerda para a direita"},
    {"QPrintDialog", "Top to Bottom, Right to Left", u"De cima para baixo, da direita para a esquerda"},
    {"QPrintWidget", "Printer", u"Impressora"},
    {"QPrintWidget", "&Name:", u"&Nome:"},
    {"QPrintWidget", "P&roperties", u"P&ropriedades"},
    {"QPrintWidget", "Location:", u"Localização:"},
    {"QPrintWidget", "Preview", u"Previzualizar"},
    {"QPrintWidget", "Type:", u"Tipo:"},
    {"QPrintWidget", "Output &file:", u"&Ficheiro:"},
    {"QPrintSettingsOutput", "Copies", u""},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers "
     "separated by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     u""},
    {"QPrintSettingsOutput", "Print range", u"Intervalo de páginas"},
    {"QPrintSettingsOutput", "Print all", u"Todas"},
    {"QPrintSettingsOutput", "Pages from", u"Páginas de"},
    {"QPrintSettingsOutput", "to", u"a"},
    {"QPrintSettingsOutput", "Pages", u"Páginas:"},
    {"QPrintSettingsOutput", "Current Page", u"Página actual"},
    {"QPrintSettingsOutput", "Selection", u"Selecção"},
    {"QPrintSettingsOutput", "Page Set:", u"Páginas a imprimir:"},
    {"QPrintSettingsOutput", "Output Settings", u"Saída"},
    {"QPrintSettingsOutput", "Copies:", u"Número de cópias:"},
    {"QPrintSettingsOutput", "Collate", u"Agrupar"},
    {"QPrintSettingsOutput", "Reverse", u"Ordem inversa"},
    {"QPrintSettingsOutput", "Color Mode", u"Cor"},
    {"QPrintSettingsOutput", "Color", u"Cores"},
    {"QPrintSettingsOutput", "Grayscale", u"Tons de cinzento"},
    {"QPrintSettingsOutput", "Double Sided Printing", u"Frente e verso"},
    {"QPrintSettingsOutput", "Off", u"Não"},
    {"QPrintSettingsOutput", "Long side binding", u"Virar pelo lado maior"},
    {"QPrintSettingsOutput", "Short side binding", u"Virar pelo lado menor"},
    {"QPrintSettingsOutput", "Options", u"Opções"},
    {"QPrintPropertiesDialog", "Printer Properties", u"Propriedades da impressora"},
    {"QPrintPropertiesDialog", "Job Options", u"Opções do trabalho"},
    {"QPrintPropertiesWidget", "Page", u"Página"},
    {"QPrintPropertiesWidget", "Advanced", u"Avançadas"},
    {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
     u"Há opções em conflito; corrija-as."},
    {"QCupsJobWidget", "Job", u"Trabalho"},
    {"QCupsJobWidget", "Job Control", u"Controlo do trabalho"},
    {"QCupsJobWidget", "Scheduled printing:", u"Impressão agendada:"},
    {"QCupsJobWidget", "Billing information:", u"Facturação:"},
    {"QCupsJobWidget", "Job priority:", u"Prioridade:"},
    {"QCupsJobWidget", "Banner Pages", u"Páginas de rosto"},
    {"QCupsJobWidget", "End:", u"Fim:"},
    {"QCupsJobWidget", "Start:", u"Início:"},
    {"QCupsJobWidget", "Print Immediately", u"Imprimir já"},
    {"QCupsJobWidget", "Hold Indefinitely", u"Reter"},
    {"QCupsJobWidget", "Day (06:00 to 17:59)", u"Dia (06:00 às 17:59)"},
    {"QCupsJobWidget", "Night (18:00 to 05:59)", u"Noite (18:00 às 05:59)"},
    {"QCupsJobWidget", "Second Shift (16:00 to 23:59)", u"Segundo turno (16:00 às 23:59)"},
    {"QCupsJobWidget", "Third Shift (00:00 to 07:59)", u"Terceiro turno (00:00 às 07:59)"},
    {"QCupsJobWidget", "Weekend (Saturday to Sunday)", u"Fim de semana (Sábado e Domingo)"},
    {"QCupsJobWidget", "Specific Time", u"Hora marcada"},
    {"QCupsJobWidget", "None", u"Nenhuma"},
    {"QCupsJobWidget", "Standard", u"Normal"},
    {"QCupsJobWidget", "Unclassified", u"Não classificado"},
    {"QCupsJobWidget", "Confidential", u"Confidencial"},
    {"QCupsJobWidget", "Classified", u"Classificado"},
    {"QCupsJobWidget", "Secret", u"Secreto"},
    {"QCupsJobWidget", "Top Secret", u"Ultra-secreto"},

    // The page setup dialog, also shown inside the print dialog's properties.
    {"QPageSetupWidget", "Paper", u" Papel "},
    {"QPageSetupWidget", "Page size:", u"Tipo:"},
    {"QPageSetupWidget", "Width:", u"Largura:"},
    {"QPageSetupWidget", "Height:", u"Altura:"},
    {"QPageSetupWidget", "Paper source:", u"Origem:"},
    {"QPageSetupWidget", "Orientation", u" Orientação "},
    {"QPageSetupWidget", "Portrait", u"Vertical"},
    {"QPageSetupWidget", "Landscape", u"Horizontal"},
    {"QPageSetupWidget", "Reverse landscape", u"Horizontal invertida"},
    {"QPageSetupWidget", "Reverse portrait", u"Vertical invertida"},
    {"QPageSetupWidget", "Margins", u"Margens"},
    {"QPageSetupWidget", "top margin", u"Superior"},
    {"QPageSetupWidget", "left margin", u"Esquerda"},
    {"QPageSetupWidget", "right margin", u"Direita"},
    {"QPageSetupWidget", "bottom margin", u"Inferior"},
    {"QPageSetupWidget", "Page Layout", u"Disposição"},
    {"QPageSetupWidget", "Page order:", u"Ordenação das páginas:"},
    {"QPageSetupWidget", "Pages per sheet:", u"Páginas por folha:"},
    {"QPageSetupWidget", "Millimeters (mm)", u"Milímetros (mm)"},
    {"QPageSetupWidget", "Inches (in)", u"Polegadas (in)"},
    {"QPageSetupWidget", "Points (pt)", u"Pontos (pt)"},
    {"QPageSetupWidget", "Custom", u"Personalizado"},
    {"QPageSize", "Custom (%1mm x %2mm)", u"Personalizado (%1mm x %2mm)"},
    {"QPageSize", "Custom (%1pt x %2pt)", u"Personalizado (%1pt x %2pt)"},
    {"QPageSize", "Custom (%1in x %2in)", u"Personalizado (%1in x %2in)"},
    {"QPageSize", "Letter / ANSI A", u"Carta / ANSI A"},

    // The file dialogs (Qt's own, the same on every desktop).
    {"QFileDialog", "Look in:", u"Procurar em:"},
    {"QFileDialog", "Back", u"Anterior"},
    {"QFileDialog", "Go back", u"Recuar"},
    {"QFileDialog", "Forward", u"Seguinte"},
    {"QFileDialog", "Go forward", u"Avançar"},
    {"QFileDialog", "Parent Directory", u"Pasta acima"},
    {"QFileDialog", "Go to the parent directory", u"Ir para a pasta acima"},
    {"QFileDialog", "Create New Folder", u"Criar nova pasta"},
    {"QFileDialog", "Create a New Folder", u"Criar uma nova pasta"},
    {"QFileDialog", "List View", u"Lista"},
    {"QFileDialog", "Change to list view mode", u"Mostrar em lista"},
    {"QFileDialog", "Detail View", u"Detalhes"},
    {"QFileDialog", "Change to detail view mode", u"Mostrar com detalhes"},
    {"QFileDialog", "Sidebar", u"Locais"},
    {"QFileDialog", "List of places and bookmarks", u"Lista de locais e marcadores"},
    {"QFileDialog", "Files", u"Ficheiros"},
    {"QFileDialog", "Files of type:", u"Ficheiros do tipo:"},
    {"QFileDialog", "File &name:", u"&Nome do ficheiro:"},
    {"QFileDialog", "Open", u"Abrir"},
    {"QFileDialog", "&Open", u"&Abrir"},
    {"QFileDialog", "&Save", u"&Guardar"},
    {"QFileDialog", "Save As", u"Guardar como"},
    {"QFileDialog", "&Choose", u"&Escolher"},
    {"QFileDialog", "Find Directory", u"Procurar pasta"},
    {"QFileDialog", "Directory:", u"Pasta:"},
    {"QFileDialog", "All Files (*)", u"Todos os ficheiros (*)"},
    {"QFileDialog", "Show ", u"Mostrar "},
    {"QFileDialog", "&Rename", u"Mudar o &nome"},
    {"QFileDialog", "&Delete", u"&Eliminar"},
    {"QFileDialog", "Show &hidden files", u"Mostrar ficheiros &ocultos"},
    {"QFileDialog", "&New Folder", u"Nova &pasta"},
    {"QFileDialog", "New Folder", u"Nova pasta"},
    {"QFileDialog", "File Folder", u"Pasta"},
    {"QFileDialog", "Folder", u"Pasta"},
    {"QFileDialog", "Alias", u"Atalho"},
    {"QFileDialog", "Shortcut", u"Atalho"},
    {"QFileDialog", "Recent Places", u"Locais recentes"},
    {"QFileDialog", "My Computer", u"O meu computador"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", u"Tem a certeza de que pretende eliminar '%1'?"},
    {"QFileDialog", "Could not delete directory.", u"Não foi possível eliminar a pasta."},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?",
     u"%1 já existe.\nPretende substituí-lo?"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     u"%1\nFicheiro não encontrado.\nVerifique o nome do ficheiro."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     u"%1\nPasta não encontrada.\nVerifique o nome da pasta."},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     u"'%1' está protegido contra escrita.\nPretende eliminá-lo mesmo assim?"},
    {"QFileSystemModel", "Name", u"Nome"},
    {"QFileSystemModel", "Size", u"Tamanho"},
    {"QFileSystemModel", "Type", u"Tipo"},
    {"QFileSystemModel", "Kind", u"Tipo"},
    {"QFileSystemModel", "Date Modified", u"Data de modificação"},
    {"QFileSystemModel", "Computer", u"Computador"},
    {"QFileSystemModel", "My Computer", u"O meu computador"},
    {"QAbstractFileIconProvider", "Drive", u"Unidade"},
    {"QAbstractFileIconProvider", "Folder", u"Pasta"},
    {"QAbstractFileIconProvider", "File", u"Ficheiro"},
    {"QAbstractFileIconProvider", "%1 File", u"Ficheiro %1"},
    {"QAbstractFileIconProvider", "File Folder", u"Pasta"},
    {"QAbstractFileIconProvider", "Shortcut", u"Atalho"},
    {"QAbstractFileIconProvider", "Alias", u"Atalho"},

    // The input prompt of Qt's input dialog.
    {"QInputDialog", "Enter a value:", u"Introduza um valor:"},
};

// Builds the lookup key for a context and a wording, used both when filling m_texts and when
// answering translate, so both sides must build it this same way. For example, ("QLineEdit",
// "Delete") gives "QLineEdit\nDelete". Since no context contains a line feed, the first one marks
// where the context ends, even for wordings that carry line feeds of their own.
QByteArray keyOf(const char *context, const char *sourceText)
{
    QByteArray key(context);
    // The separator keeps a context and a wording from running together into a key that another
    // pair could also produce.
    key.append('\n');
    key.append(sourceText);
    return key;
}

} // namespace

// Builds the lookup once for each instance, so each translate call costs one find instead of a
// pass over the table.
InterfaceTexts::InterfaceTexts(QObject *parent)
    : QTranslator(parent)
{
    // Every row goes in, including those with an empty replacement. Those are what make Qt show
    // nothing for the copies group caption and the page-range hint.
    for (const Entry &entry : Table)
        m_texts.insert(keyOf(entry.context, entry.source), QString::fromUtf16(entry.text));
}

// Attaches the table's texts to the running application. It does nothing when no application
// object exists yet, or when one InterfaceTexts is already a direct child of it. This makes
// repeated calls harmless and keeps a single instance answering Qt's requests.
void InterfaceTexts::install()
{
    auto *app = QCoreApplication::instance();
    // An empty name matches a child of any object name, so this finds any InterfaceTexts that was
    // already installed. Only direct children are searched, since install always parents its
    // translator to the application.
    if (!app || app->findChild<InterfaceTexts *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    // The application becomes the owner, so the translator is deleted along with it and the caller
    // keeps no pointer to manage.
    QCoreApplication::installTranslator(new InterfaceTexts(app));
}

// Called by Qt for each text it is about to show. The two unnamed parameters, the disambiguation
// and the plural count, are ignored. A match gives the table's text; anything else gives a null
// string.
QString InterfaceTexts::translate(const char *context, const char *sourceText, const char *, int) const
{
    // Without both a context and a wording there is no key to look up, so the null result leaves
    // Qt's own text in place.
    if (!context || !sourceText)
        return {};
    // The match is exact and byte for byte. "&Open" and "Open" are separate rows under
    // QFileDialog, and the same wording under two contexts, such as "&Undo" under QLineEdit and
    // QsciScintilla, needs a row for each.
    const auto found = m_texts.constFind(keyOf(context, sourceText));
    // A null answer sends Qt on to its own text; an empty replacement must stay empty, not null.
    if (found == m_texts.cend())
        return {};
    // A stored replacement that is null is returned as a non-null empty string. This keeps the
    // blank rows blank on screen instead of letting them count as a miss.
    return found->isNull() ? u""_s : *found;
}

// The base class judges emptiness by a loaded translation file, and this translator loads none,
// because its texts live in m_texts.
bool InterfaceTexts::isEmpty() const
{
    // The table is fixed and not empty, so the translator always reports that it holds texts.
    return false;
}
