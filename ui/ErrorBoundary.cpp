#include "ui/ErrorBoundary.h"

#include "base/Error.h"
#include "ui/Application.h"
#include "ui/MessageBox.h"

#include <new>

using namespace Qt::StringLiterals;

namespace ui {

bool guarded(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const base::SilentAbort &) {
    } catch (const base::Error &error) {
        MessageBox::error(error.message(),
                          error.caption().isEmpty() ? Application::title() : error.caption());
    } catch (const std::bad_alloc &) {
        // The box itself needs a little memory; what the failed operation held is free by now.
        MessageBox::error(u"Não há memória suficiente para concluir a operação. Feche outros resultados ou "
                          u"programas e tente novamente."_s,
                          Application::title());
    } catch (const std::exception &error) {
        Application::showException(error);
    }
    return false;
}

} // namespace ui
