/*
 * Checks the search of Brazilian municipalities by code and by name against a text file, and the
 * current time in a configured state. The searches run first on a fixed table in the test data,
 * then on small files that a fixture writes to a temporary folder to provoke missing, malformed,
 * marked and changed input. The station folder is state shared beyond a single test, so the test
 * that changes it puts it back.
 */
#include "nfe/model/municipality_lookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "nfe/model/dfe_clock.h"
#include "nfe/model/dfe_exception.h"
#include "platform/core/station_folder.h"

namespace {

using namespace zv;
namespace fs = std::filesystem;

const std::string kFixture = ZV_TEST_DATA "/nfe/model";

TEST(MunicipalityLookup, ByCode) {
    // The outputs start with junk, so the checks also show that the call overwrites them.
    std::string uf = "x", nome = "y";
    BuscarMunicipioPorCodigo(3550308, uf, kFixture, nome, true);
    EXPECT_EQ(uf, "SP");
    EXPECT_EQ(nome, "São Paulo");
    BuscarMunicipioPorCodigo(5300108, uf, kFixture, nome, true);
    EXPECT_EQ(nome, "Brasília");
    // nome still holds "Brasília" from the call before, so the empty result proves that a miss
    // clears the outputs.
    BuscarMunicipioPorCodigo(3599999, uf, kFixture, nome, true);  // not in the table
    EXPECT_EQ(uf, "");
    EXPECT_EQ(nome, "");
    // The final true asks for an error when the file is missing, and this folder does not exist.
    // No exception therefore shows that the prefix 99 stops the search before the file is needed.
    BuscarMunicipioPorCodigo(9950308, uf, "/no/such/folder", nome, true);  // unknown state: no lookup at all
    EXPECT_EQ(nome, "");
    EXPECT_EQ(PrepararConsultaIBGE(kFixture).CacheArquivo, kFixture + "/ZvIBGE.txt");
}

TEST(MunicipalityLookup, ByNameAndUF) {
    EXPECT_EQ(BuscarCodigoMunicipio("São Paulo", "SP", kFixture), 3550308);
    EXPECT_EQ(BuscarCodigoMunicipio("SAO PAULO", "SP", kFixture), 3550308);
    EXPECT_EQ(BuscarCodigoMunicipio("  sao   paulo ", "sp", kFixture), 3550308);
    EXPECT_EQ(BuscarCodigoMunicipio("Campinas", "SP", kFixture), 3509502);
    EXPECT_EQ(BuscarCodigoMunicipio("São", "SP", kFixture), 3550308);  // not an exact search
    EXPECT_EQ(BuscarCodigoMunicipio("Bernardo", "SP", kFixture), 3548708);
    EXPECT_EQ(BuscarCodigoMunicipio("São Leopoldo", "SP", kFixture), 0);      // another state
    EXPECT_EQ(BuscarCodigoMunicipio("São Leopoldo", "", kFixture), 4318705);  // any state
    EXPECT_EQ(BuscarCodigoMunicipio("Recife", "PE", kFixture), 0);
    EXPECT_EQ(BuscarCodigoMunicipio("", "SP", kFixture), 0);
    TZvIBGE& lookup = PrepararConsultaIBGE(kFixture);
    // The result is the number of matches: none when the whole name must be equal, three when a
    // part is enough and the state is left open.
    EXPECT_EQ(lookup.BuscarPorNome("São", "SP", true), 0);
    EXPECT_EQ(lookup.BuscarPorNome("São", "", false), 3);
}

class MunicipalityFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock ticks in the name keep runs from sharing a folder.
        dir_ = fs::temp_directory_path() /
               ("zv_ibge_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code remove_all reports a failure here instead of throwing.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void write(const std::string& text) {
        // Binary mode keeps the line ends exactly as given. The temporary stream closes at the end
        // of the statement, so the text is on disk before the next lookup.
        std::ofstream(dir_ / "ZvIBGE.txt", std::ios::binary | std::ios::trunc) << text;
    }
    fs::path dir_;
};

TEST_F(MunicipalityFile, MissingOrBadFileRaisesWhenAsked) {
    std::string uf, nome;
    EXPECT_NO_THROW(BuscarMunicipioPorCodigo(3550308, uf, dir_.string(), nome, false));
    EXPECT_EQ(nome, "");
    try {
        BuscarMunicipioPorCodigo(3550308, uf, dir_.string(), nome, true);
        FAIL();
    } catch (const EZvDFeException& e) {
        EXPECT_EQ(e.Message(), "Arquivo de municípios não encontrado: " + (dir_ / "ZvIBGE.txt").string());
    }
    EXPECT_THROW(BuscarCodigoMunicipio("São Paulo", "SP", dir_.string()), EZvDFeException);
    // The second line has a five-digit code and must be reported as "linha 2", so lines count from
    // 1.
    write("3550308;SP;São Paulo\n35503;SP;Curta\n");
    try {
        BuscarCodigoMunicipio("São Paulo", "SP", dir_.string());
        FAIL();
    } catch (const EZvDFeException& e) {
        EXPECT_EQ(e.Message(),
                  "Arquivo de municípios inválido: " + (dir_ / "ZvIBGE.txt").string() + ", linha 2");
    }
    write("3550308;XX;São Paulo\n");
    EXPECT_THROW(BuscarCodigoMunicipio("São Paulo", "SP", dir_.string()), EZvDFeException);
}

TEST_F(MunicipalityFile, FileSavedWithAByteOrderMarkReads) {
    // The mark is a literal of its own because a hex escape takes in all hex digits that follow,
    // and would swallow the code.
    write(
        "\xEF\xBB\xBF"
        "3550308;SP;São Paulo\r\n4106902;PR;Curitiba\r\n");
    std::string uf, nome;
    BuscarMunicipioPorCodigo(3550308, uf, dir_.string(), nome, true);
    EXPECT_EQ(nome, "São Paulo");
    EXPECT_EQ(BuscarCodigoMunicipio("Curitiba", "PR", dir_.string()), 4106902);
}

TEST_F(MunicipalityFile, StationFolderByDefaultAndReloadOnChange) {
    const std::string saved = stationFolder();
    setStationFolder(dir_.string());
    write("3550308;SP;São Paulo\r\n");
    std::string uf, nome;
    BuscarMunicipioPorCodigo(3550308, uf, "", nome, true);
    EXPECT_EQ(nome, "São Paulo");
    write("3550308;SP;Sampa\n4106902;PR;Curitiba\n");
    // Two quick writes can get the same file time, so it is moved five seconds ahead to make the
    // change visible.
    fs::last_write_time(dir_ / "ZvIBGE.txt",
                        fs::last_write_time(dir_ / "ZvIBGE.txt") + std::chrono::seconds(5));
    BuscarMunicipioPorCodigo(3550308, uf, "", nome, true);
    EXPECT_EQ(nome, "Sampa");
    EXPECT_EQ(BuscarCodigoMunicipio("curitiba", "PR"), 4106902);
    setStationFolder(saved);
}

TEST(DFeClock, CurrentTimeInTheConfiguredState) {
    // The two clocks are read at different moments, hence the tolerance of five seconds.
    const auto close = [](TDateTime a, TDateTime b) { return std::llabs(MilliSecondsBetween(a, b)) < 5000; };
    TWebServicesTimeZone ws;
    ws.UF = "AM";
    // The manual offset has to win over the state: AM gives -4 hours under tzPCN below.
    ws.TimeZoneConf = {tzManual, "-03:00"};
    EXPECT_TRUE(close(DataHoraAtualNaUF(ws), IncHour(NowUTC(), -3)));
    ws.TimeZoneConf = {tzPCN, ""};
    EXPECT_TRUE(close(DataHoraAtualNaUF(ws), IncHour(NowUTC(), -4)));
    ws.TimeZoneConf = {tzSistema, ""};
    EXPECT_TRUE(close(DataHoraAtualNaUF(ws), Now()));
}

}  // namespace
