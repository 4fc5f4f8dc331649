// The mail component the fiscal component links to for sending notes by
// e-mail: one message at a time, built and then sent synchronously. The
// sending itself (SMTP, or handing the message to the user's mail program)
// is the implementation's.
#pragma once

#include <string>

#include "platform/core/component.h"

namespace zv {

class TZvMail : public TZvComponent {
public:
    using TZvComponent::TZvComponent;

    // Forgets the recipients, subject, bodies and attachments.
    virtual void Clear() = 0;
    virtual void AddAddress(const std::string& email) = 0;
    virtual void AddCC(const std::string& email) = 0;
    virtual void AddBCC(const std::string& email) = 0;
    virtual void AddReplyTo(const std::string& email) = 0;
    virtual void SetSubject(const std::string& subject) = 0;
    virtual void SetBody(const std::string& body) = 0;
    // The plain-text alternative of the body.
    virtual void SetAltBody(const std::string& body) = 0;
    virtual void ClearAttachments() = 0;
    // An attachment from memory under a file name.
    virtual void AddAttachment(const std::string& bytes, const std::string& fileName) = 0;
    // An attachment read from a file.
    virtual void AddAttachmentFile(const std::string& path) = 0;
    // Sends the message; failures raise.
    virtual void Send() = 0;
};

}  // namespace zv
