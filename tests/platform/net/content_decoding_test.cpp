/*
 * Compressed bodies are built in memory with zlib and given to the decoder, which must return the
 * original text or refuse and leave the caller's string alone. One helper makes gzip, zlib or raw
 * deflate streams, and the zip helper wraps a raw stream or the bare text in a local file header.
 * The tests cover whole bodies, plain or damaged ones, and bodies that grow past a size limit.
 */
#include "platform/net/content_decoding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

// The text deflated with the given window bits (31 gzip, 15 zlib, -15 raw).
std::string deflar(const std::string& texto, int windowBits) {
    // The zeroed allocator fields make zlib use its own allocation; deflateInit2 reads them, so
    // they must be set before the call.
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can end the
    // stream; total_out then trims the unused tail.
    std::string out(deflateBound(&z, texto.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texto.data()));
    z.avail_in = static_cast<uInt>(texto.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Zip fields are little-endian, lowest byte first: le(20, 2) gives 14 00 in hex.
std::string le(std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A zip holding one entry, stored (method 0) or deflated (method 8).
std::string zip(const std::string& texto, int metodo) {
    // Method 8 holds a raw deflate stream without zlib or gzip framing, hence the -15.
    const std::string dados = metodo == 8 ? deflar(texto, -15) : texto;
    const std::string nome = "resposta.json";
    // Time, date and CRC are left zero and no central directory follows, so the entry has to be
    // read from this local header and its two sizes. The name length comes out as 13.
    return std::string("PK\x03\x04", 4) + le(20, 2) + le(0, 2) + le(static_cast<std::uint32_t>(metodo), 2) +
           le(0, 4) + le(0, 4) + le(static_cast<std::uint32_t>(dados.size()), 4) +
           le(static_cast<std::uint32_t>(texto.size()), 4) + le(static_cast<std::uint32_t>(nome.size()), 2) +
           le(0, 2) + nome + dados;
}

}  // namespace

TEST(ContentDecoding, EverySignatureDecompresses) {
    const std::string texto = "{\"txid\":\"" + std::string(300, 'a') + "\",\"valor\":\"12.50\"}";
    const struct {
        const char* nome;
        std::string corpo;
    } casos[] = {
        {"gzip", deflar(texto, 31)},
        {"zlib", deflar(texto, 15)},
        {"zip deflated", zip(texto, 8)},
        {"zip stored", zip(texto, 0)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_TRUE(zv::TemAssinaturaCompactada(c.corpo));
        std::string out;
        ASSERT_TRUE(zv::Descompactar(c.corpo, out));
        EXPECT_EQ(out, texto);
    }
}

TEST(ContentDecoding, PlainOrDamagedBodiesStayAsTheyAre) {
    std::string out = "intocado";
    EXPECT_FALSE(zv::TemAssinaturaCompactada("{\"a\":1}"));
    EXPECT_FALSE(zv::Descompactar("{\"a\":1}", out));
    EXPECT_FALSE(zv::Descompactar("", out));
    // Half of a gzip stream keeps its signature but lacks its end: recognising a format does not
    // promise that it can be read.
    std::string truncado = deflar("{\"a\":\"" + std::string(500, 'x') + "\"}", 31);
    truncado.resize(truncado.size() / 2);
    EXPECT_TRUE(zv::TemAssinaturaCompactada(truncado));
    EXPECT_FALSE(zv::Descompactar(truncado, out));
    EXPECT_FALSE(zv::Descompactar(std::string("\x1F\x8B garbage", 10), out));
    EXPECT_EQ(out, "intocado");
}

// A small compressed body cannot take the memory: inflating stops at the
// limit, and the whole body is refused.
TEST(ContentDecoding, InflatingStopsAtTheLimit) {
    const std::string grande(8u << 20, ' ');
    const struct {
        const char* nome;
        std::string corpo;
    } casos[] = {
        {"gzip", deflar(grande, 31)},
        {"zlib", deflar(grande, 15)},
        {"zip deflated", zip(grande, 8)},
        {"zip stored", zip(grande, 0)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::string out = "intocado";
        // The text is 8 MiB and the limit 1 MiB, so even the stored zip, which needs no inflating,
        // must be refused.
        EXPECT_FALSE(zv::Descompactar(c.corpo, out, 1u << 20));
        EXPECT_EQ(out, "intocado");
        // A limit equal to the size is accepted: the bound is inclusive.
        EXPECT_TRUE(zv::Descompactar(c.corpo, out, 8u << 20));
        EXPECT_EQ(out.size(), grande.size());
    }
}
