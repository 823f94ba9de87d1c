#include "document/document_driver_owner.h"

#include "document/trelvic.h"
#include "document/selection.h"

namespace trv {

namespace {
// Set once by the program's start-up on the main thread, before any driver
// exists; read by drivers afterwards.
cUserQuestion* g_defaultQuestion = nullptr;
} // namespace

cDocumentDriverOwner::cDocumentDriverOwner(cTrelvic* doc, cUserQuestion* question)
    : m_doc(doc), m_question(question)
{
}

void cDocumentDriverOwner::setDefaultUserQuestion(cUserQuestion* question)
{
    g_defaultQuestion = question;
}

wxString cDocumentDriverOwner::getUserDataDir() const
{
    if (m_doc && !m_doc->getUserDataPath().empty())
        return m_doc->getUserDataPath();
    return cDriverOwner::getUserDataDir();
}

const driverPluginBaseList* cDocumentDriverOwner::getDriverPlugins() const
{
    return m_doc ? &m_doc->getDriverPlugins() : nullptr;
}

cUserQuestion* cDocumentDriverOwner::getUserQuestion()
{
    return m_question ? m_question : g_defaultQuestion;
}

wxString cDocumentDriverOwner::getText(long textId) const
{
    return m_doc ? m_doc->_TR(textId) : wxString();
}

tvPoint cDocumentDriverOwner::getRollSize() const
{
    return m_doc ? m_doc->getRollSize() : tvPoint();
}

void cDocumentDriverOwner::setRollSize(const tvPoint& size)
{
    if (m_doc)
        m_doc->setRollSize(size);
}

bool cDocumentDriverOwner::hasDesign() const
{
    return m_doc && m_doc->hasPaths();
}

tvRange cDocumentDriverOwner::getImageRange() const
{
    return m_doc ? m_doc->getImageRange() : tvRange();
}

tvPoint cDocumentDriverOwner::getImageSize() const
{
    return m_doc ? m_doc->getImageSize() : tvPoint();
}

void cDocumentDriverOwner::forEachPath(bool withRegmarks,
                                       const std::function<void(cPath& path, const tvRange& range)>& visit)
{
    if (!m_doc)
        return;
    for (cPath& path : m_doc->getImagePaths())
        visit(path, m_doc->getPathRange(path));
    if (!withRegmarks || !m_doc->getSelection())
        return;
    for (cPath& mark : m_doc->getSelection()->getRegmarks())
        visit(mark, m_doc->getPathRange(mark));
}

void cDocumentDriverOwner::setFitArea(bool on)
{
    if (m_doc)
        m_doc->setFitArea(on);
}

void cDocumentDriverOwner::updateImageRange(bool withTiles)
{
    if (m_doc)
        m_doc->updateImageRange(withTiles);
}

} // namespace trv
