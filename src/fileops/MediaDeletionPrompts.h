#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

namespace rc {

// The questions and notices of media deletion. The page's view implements
// them as alerts (their texts are the catalog keys named below): a question
// is answered when the user answers it, a notice is shown and not waited
// for. The default answers no to every question and shows nothing.
class MediaDeletionPrompts
{
public:
    virtual ~MediaDeletionPrompts() = default;

    // "delete_unused_stale_*" for context 2 (a folder's unused files), else
    // "delete_media_in_use_*".
    virtual void showInUseAlert(int context) { (void)context; }
    // "delete_media_permanent_confirm_*": files on network volumes go for good.
    virtual QCoro::Task<bool> confirmPermanentDeletion(int count)
    {
        (void)count;
        co_return false;
    }
    struct Confirmation {
        bool confirmed = false;
        bool dontAskAgain = false; // the "delete_media_dont_ask" box
    };
    // "delete_media_confirm_*": to the trash.
    virtual QCoro::Task<Confirmation> confirmDeletion(int count)
    {
        (void)count;
        co_return Confirmation{};
    }
    // "delete_trash_unavailable_*": local files the trash refused (or a
    // drive where no trash can be made), which only a permanent removal can
    // delete; `reason` says why, in the user's language.
    virtual QCoro::Task<bool> confirmRemovalWithoutTrash(int count, QString reason)
    {
        (void)count;
        (void)reason;
        co_return false;
    }
    virtual void showKeptByPolicyAlert(int count) { (void)count; }
    // "usage_unknown_*": nothing was deleted, since a library Reelcask
    // should know of is unread; `reasons` says which, one sentence each.
    virtual void showUsageUnknownAlert(const QStringList &reasons) { (void)reasons; }
    virtual void showPartialFailureAlert(int deleted, int failed) { (void)deleted; (void)failed; }
};

} // namespace rc
