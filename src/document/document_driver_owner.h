#pragma once
// trv::cDocumentDriverOwner: the document as the owner of a command driver.
// Whoever talks to a cutter for the main program (the cutting job, the
// cutter setup) makes one over the document and gives it to its cDriver, so
// that the driver reads the same per-user settings as the document, finds
// the document's loaded plug-ins, asks its questions through the program's
// question relay and keeps the read-off media size in the document.
//
// What the document cannot answer yet keeps the base's neutral answer: the
// design hooks for the registration-mark commands (hasDesign and the rest)
// say "no design", so a mark command sends nothing instead of taking paths
// out of the cut against a range nobody computed.
//
// Ownership: borrows the document and the question interface; both must
// outlive the driver that uses this owner. The creator of the driver keeps
// the owner alive as long as the driver.
//
// Threads: the driver calls it on its own thread (the cutting job's worker
// while a job runs) while the main thread waits; questions go through the
// relay, which hands them to the main thread.

#include "device/driver_owner.h"

namespace trv {

class cTrelvic;
class cUserQuestion;

class cDocumentDriverOwner : public cDriverOwner {
public:
    // doc: the document (not owned; null gives the neutral answers of
    // cDriverOwner). question: who answers the driver's questions; null
    // takes the program's default (setDefaultUserQuestion) at each question.
    explicit cDocumentDriverOwner(cTrelvic* doc, cUserQuestion* question = nullptr);

    // The question interface every owner without its own uses: the program
    // sets its relay to the main thread's message boxes once at start-up (not
    // owned; it must outlive every driver). Null (the default): nobody is
    // asked, which the driver takes as No.
    static void setDefaultUserQuestion(cUserQuestion* question);

    cTrelvic* getDocument() const { return m_doc; }

    // The document's per-user data folder once the document is initialised,
    // the toolkit's before that (the same folder; the document only fixes it
    // at start-up).
    wxString getUserDataDir() const override;
    // The document's plug-in host's list; null without a document.
    const driverPluginBaseList* getDriverPlugins() const override;
    cUserQuestion* getUserQuestion() override;
    // The document's translated text; empty without a document.
    wxString getText(long textId) const override;
    // The document's roll size (RollSizeX along the roll, RollSizeY across).
    tvPoint getRollSize() const override;
    void setRollSize(const tvPoint& size) override;

    // --- the design ---
    // The document has image paths.
    bool hasDesign() const override;
    tvRange getImageRange() const override;
    tvPoint getImageSize() const override;
    // The image paths with cTrelvic::getPathRange, then (withRegmarks) the
    // registration marks of the selection.
    void forEachPath(bool withRegmarks,
                     const std::function<void(cPath& path, const tvRange& range)>& visit) override;
    void setFitArea(bool on) override;
    void updateImageRange(bool withTiles) override;

private:
    cTrelvic* m_doc;
    cUserQuestion* m_question;
};

} // namespace trv
