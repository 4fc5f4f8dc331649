// Stand-ins for the mail and DANFE components the NF-e component links to:
// they record what they are asked to do.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "nfe/transport/danfe_report.h"
#include "nfe/transport/zv_mail.h"

namespace zv {
class TNFe;
}

// A mail component that records what it was asked to do.
class MailGravado : public zv::TZvMail {
public:
    std::vector<std::string> passos;
    bool falhar = false;
    void Clear() override { passos.push_back("Clear"); }
    void AddAddress(const std::string& e) override { passos.push_back("To:" + e); }
    void AddCC(const std::string& e) override { passos.push_back("CC:" + e); }
    void AddBCC(const std::string& e) override { passos.push_back("BCC:" + e); }
    void AddReplyTo(const std::string& e) override { passos.push_back("ReplyTo:" + e); }
    void SetSubject(const std::string& s) override { passos.push_back("Subject:" + s); }
    void SetBody(const std::string& s) override { passos.push_back("Body:" + s); }
    void SetAltBody(const std::string& s) override { passos.push_back("AltBody:" + s); }
    void ClearAttachments() override { passos.emplace_back("ClearAttachments"); }
    void AddAttachment(const std::string& bytes, const std::string& nome) override {
        passos.push_back("Attach:" + nome + "=" + bytes);
    }
    void AddAttachmentFile(const std::string& p) override { passos.push_back("AttachFile:" + p); }
    void Send() override {
        if (falhar) throw std::runtime_error("SMTP indisponível");
        passos.push_back("Send");
    }
};

// A DANFE renderer that records the documents it was asked to print.
class DanfeGravado : public zv::TZvDFeDANFeReport {
public:
    std::vector<const zv::TNFe*> impressos;
    std::vector<const zv::TNFe*> pdfs;
    void ImprimirDANFE(zv::TNFe* NFe) override { impressos.push_back(NFe); }
    void ImprimirDANFEPDF(zv::TNFe* NFe) override {
        pdfs.push_back(NFe);
        ArquivoPDF = "/tmp/danfe-teste.pdf";
    }
};
