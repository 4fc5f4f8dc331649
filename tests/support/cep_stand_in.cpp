/*
 * Answers postal-code lookups from a table in memory. The constructor fills the table and installs
 * a handler that passes requests to answer(), which looks at the mode first and only in normal
 * mode at the path and the table. add, setMode and answer take the same mutex, so a change of
 * table or mode cannot fall in the middle of an answer.
 */
#include "support/cep_stand_in.h"

#include <zlib.h>

#include <nlohmann/json.hpp>

namespace standin {

CepStandIn::CepStandIn() {
    add("87013010", {"Rua das Flores", "", "Centro", "Maringá", "PR", "4115200"});
    add("87030000", {"Avenida Brasil", "até 2000 - lado par", "Jardim América", "Maringá", "PR", "4115200"});
    add("01310100",
        {"Avenida Paulista", "de 1047 a 1865 - lado ímpar", "Bela Vista", "São Paulo", "SP", "3550308"});
    // The handler keeps this, so the object must stay alive and in place for as long as server_
    // can call it.
    server_.setHandler([this](const Request& r) { return answer(r); });
}

std::string CepStandIn::url() const { return server_.url() + "/ws"; }

const std::string& CepStandIn::authorityPem() { return pki().caPem; }

// The key must be eight digits without a hyphen, since answer() refuses other forms before the
// lookup. Adding a known code again replaces its address.
void CepStandIn::add(const std::string& cep, const Address& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    addresses_[cep] = address;
}

void CepStandIn::setMode(Mode mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = mode;
}

namespace {

// A gzip body of about 64 KB that inflates to 64 MB of blanks (made once).
const std::string& gzipBomb() {
    static const std::string bomb = [] {
        z_stream z{};
        // In zlib, 31 is the largest window (15) plus 16, which asks for a gzip header and
        // trailer, as the Content-Encoding sent with this body requires.
        deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_RLE);
        const std::string mega(1u << 20, ' ');
        std::string out(1u << 20, '\0');
        std::size_t total = 0;
        constexpr int kMegas = 64;
        // Feeds the same 1 MB block 64 times, so the inflated text is never held in memory whole.
        for (int i = 0; i < kMegas; ++i) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(mega.data()));
            z.avail_in = static_cast<uInt>(mega.size());
            do {
                // Leaves at least 64 KB of room for each call. The resize may move the buffer, so
                // next_out is worked out again from total afterwards.
                if (out.size() - total < 65536) out.resize(out.size() * 2);
                z.next_out = reinterpret_cast<Bytef*>(out.data() + total);
                z.avail_out = static_cast<uInt>(out.size() - total);
                // Only the last block asks for Z_FINISH; there the loop also repeats while the
                // output comes back full, because the end of the stream may not have fitted.
                deflate(&z, i == kMegas - 1 ? Z_FINISH : Z_NO_FLUSH);
                total = z.total_out;
            } while (z.avail_in > 0 || (i == kMegas - 1 && z.avail_out == 0));
        }
        deflateEnd(&z);
        out.resize(total);
        return out;
    }();
    return bomb;
}

}  // namespace

Answer CepStandIn::answer(const Request& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    Answer a;
    a.headers = {"Content-Type: application/json; charset=utf-8"};
    if (mode_ == Mode::failing) {
        a.status = 500;
        a.reason = "Internal Server Error";
        a.body = "{}";
        return a;
    }
    if (mode_ == Mode::garbled) {
        a.body = "<html>manutenção</html>";
        return a;
    }
    if (mode_ == Mode::endless || mode_ == Mode::trickling) {
        a.endless = true;
        a.body.assign("{\"logradouro\":\"").append(64, 'x');
        if (mode_ == Mode::trickling) a.trickleMs = 200;
        return a;
    }
    if (mode_ == Mode::gzipBomb) {
        a.headers.emplace_back(std::string_view("Content-Encoding: gzip"));
        a.body = gzipBomb();
        return a;
    }
    // /ws/<cep>/json/
    const std::string path = request.path();
    const std::string prefix = "/ws/";
    // In "/ws/87013010/json/" the search starts at 4 and finds the slash at 12, leaving the 8
    // characters between. What follows that slash is not compared.
    const std::size_t end = path.find('/', prefix.size());
    if (request.method != "GET" || path.rfind(prefix, 0) != 0 || end == std::string::npos) {
        a.status = 404;
        a.reason = "Not Found";
        a.body = "{}";
        return a;
    }
    const std::string cep = path.substr(prefix.size(), end - prefix.size());
    if (cep.size() != 8 || cep.find_first_not_of("0123456789") != std::string::npos) {
        a.status = 400;
        a.reason = "Bad Request";
        a.body = "{\"erro\": true}";
        return a;
    }
    const auto it = addresses_.find(cep);
    if (it == addresses_.end()) {
        // A well-formed code that is not in the table keeps the default status, unlike the 400
        // above for a malformed one.
        a.body = "{\"erro\": true}";
        return a;
    }
    const Address& e = it->second;
    // The code goes back with its hyphen, 87013010 as 87013-010; the length check above makes both
    // substr calls valid.
    a.body = nlohmann::json{
        {"cep", cep.substr(0, 5) + "-" + cep.substr(5)},
        {"logradouro", e.logradouro},
        {"complemento", e.complemento},
        {"bairro", e.bairro},
        {"localidade", e.localidade},
        {"uf", e.uf},
        {"ibge",
         e.ibge}}.dump();
    return a;
}

}  // namespace standin
