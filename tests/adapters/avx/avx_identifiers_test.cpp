// Every identifier the AVX plug-in presents to a host against the written
// list below, parsed here: the plug-in's own tables, and what registration
// hands the host's definition factory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/avx/effect_table.h"
#include "tests/adapters/avx/avx_testing.h"

namespace tw::testing {
namespace {

// Checks every identifier the AVX plug-in uses against one written list that hosts depend on. The
// constructor of WrittenIdentifiers parses the list line by line into plugin, vendor, per-effect,
// control, host and parameter-row identifiers, and also collects all of them in one set. Written()
// parses that list once and shares it with all three tests. The tests compare the list with itself
// for distinctness, with the plug-in's static effect table, and with the records a host factory
// receives while the plug-in registers itself and each component.
constexpr char kWrittenIdentifiers[] = R"(
# Every identifier the AVX plug-in presents to a host, as written. Hosts keep
# them in their projects: a changed one loses the settings stored under it.
plugin 7AF2C2A8-170C-4AA3-AC94-79414153539F
vendor 903A238B-DDDD-45F9-B5AD-B56EADF8FD4B
# Per effect, by index: component, class, parameter-update component,
# parameter-update class.
effect 0 F1496EC2-305D-4F85-BE83-32CA11123531 F0061687-58F7-480D-BDCC-E745D7949958 626B8024-E276-47BF-AC9E-28E2F7269FD9 EF451F8E-4A84-4F1E-80DC-ADF61B4556D0  Inkbright Plus
effect 1 2B1480B9-7A6C-4082-AE3B-521283539996 9AF0E7ED-DEEC-4504-9151-442BFFEDED8C AF133B25-8D77-4AD5-8995-3C4B68AE93CE 2A36B620-9D5F-4E5E-B8B3-010C26BB8454  Charcoal
effect 2 11EC5ABF-764A-4B1B-BF0A-8CE774437B4E B3FB4433-9AEB-483B-A5C1-8A2FE8C0BA68 C7990995-3A54-49A1-BEF8-9CCF7365DCE0 5EFB96B9-ABE1-4D60-A400-4CB24CA50B2B  Colored Pencil
effect 3 F53F6CBF-D75B-4391-91D8-6B6E08F5DC4C C185BDF6-D909-4A2F-B87B-E34635D0903E 92CEE77F-F3DA-47D7-A141-9699F575AD71 FFA31156-49BE-415B-B2C7-32C7BB9D020E  Dot Matrix
effect 4 CEBF8278-CE2E-49B6-9B66-B569533495F5 7BA51C34-1852-4753-B426-E2DE7CFE3B2F F3A9A258-A69D-47B6-9E47-BC57AA02A14F 74D86E97-FB3A-4A7C-8843-1D19E9FB7BF0  Lumenvale Plus
effect 5 0C3DAAB3-A4B2-4ADB-858E-C67BC8345F41 2710391C-DB00-4F97-B92A-63ABCF847C28 45C62B6D-C1DE-4A82-BC5F-E0C2DC650F14 D19F0A5F-6868-465D-BA7F-0CF252ABD9D7  Impressionist
effect 6 E98DD80F-1B9F-47E1-96F3-72514278D10C 65FF097B-8745-41C4-8335-B69D7A74950B 217D7EEA-A3F7-4BAF-BE38-49344E5BA3DB 7BEED858-E237-4D3B-9BFC-0383D24D37CC  Mosaic
effect 7 7FF1CE83-34E0-45EA-A24B-AAE349F1FB3C 72BE6927-6CF8-42C5-B221-66F036120031 33A76039-40C4-4BFA-8F14-2B4129FED73A 2A50D3F7-BFC0-4DC2-BFE6-C77F7ABA5D98  Oil
effect 8 BB62BF34-4174-47E6-8AA3-E2ACFF1A8F8D F3A77D2B-9388-4659-9B8E-3A7309EE406F E4D0AA41-493A-4594-901B-10E15DEA898C C0386505-7050-4E52-B328-8D671AE4B36A  Paper Collage
effect 9 76F2FDE3-3826-40A4-86FC-CE77FCF77103 46B2C7E7-621E-4834-BE56-4B063B898099 1DE1BB1F-25F5-44BE-ACE2-C4769F2C06FA EDBBB1B0-AE2C-47F0-BA22-2D06BEDFE1CD  Pencil Rubbing
effect 10 24CB040F-FB0B-49B0-AB98-1E0BAB62072A 241C861C-7C24-4C83-A75B-5930CA5784B5 2D564E84-16A5-439F-84F2-761DE84DBA3E 2E9F1204-879B-4A0F-872B-0169E42C2D58  Posterize
effect 11 FA2100E0-E451-44E7-96EA-338E7D51F01A 79B58DB4-24BD-48DA-93AF-7982805018CF 7A6AF4C3-2BE8-4583-A429-82472E06153A 654655EF-5275-4FFD-B18A-A106D43F011D  Watercolor
# The controls every effect has.
control EB7B7AC9-5736-41E0-A8BE-C49E2FA3AB6D group "Presets"
control 0D8631F5-378B-42F0-9E0B-763F4CB5B381 "Preset" popup
control E0F214B5-3018-42A4-AE00-6B82CB840968 "Insert Preset as Keyframe"
control D872DDA8-1C84-4E98-9D69-872507B95A50 group "Options"
control C35C199D-B980-473D-9B17-D29EC8B976FE "Info..."
control 41309CF0-EA05-40E9-8178-05B60DD2A0C8 "Help..."
# The host's own identifiers that definitions carry: definition classes and
# interfaces, kinds, attributes, value types, inputs and control kinds.
host 6F8508AE-7295-11D6-8952-0030658A6504 plug-in definition class
host 00EEF015-7FD0-11D6-8485-00306542A024 plug-in definition interface
host 3C099C4A-7FD2-11D6-9AEF-00306542A024 plug-in label attribute
host FA6CE63D-35C3-469C-8D80-F9CF8FCE7A01 effect definition class
host EA08C929-6B1C-4195-A0F8-872444E150A4 effect definition interface
host 30F97600-68FC-11D5-8CC5-8AB41B9EF840 effect kind
host A9DADEFC-D63D-46D9-BD5D-527B495FED97 effect label attribute
host 0C39EDDF-E166-00AB-ABEA-F2DAC41C3018 parameter-update component attribute
host B3BC1BFB-E2A7-11D6-826D-00306542A024 neighbour frames attribute
host 7B802742-B7EF-0098-98D0-D8FF86B2F8EB two inputs attribute
host B394EA69-E2A7-11D6-8D39-00306542A024 attribute every effect carries
host B39F36A2-E2A7-11D6-957C-00306542A024 attribute every effect carries
host B3F06A93-E2A7-11D6-837E-00306542A024 attribute every effect carries
host B3EB641A-E2A7-11D6-82BD-00306542A024 attribute every effect carries
host 6C422BFA-70E5-11D6-8CDD-0030658A6504 parameter-update definition class
host 1718A226-7FD0-11D6-BD1D-00306542A024 parameter-update definition interface
host A32E8C65-971F-48B4-828F-0A1C2EFDFE62 parameter-update kind
host 40C6B9BA-7103-11D6-BB30-0030658A6504 text type
host 905DBB84-7104-11D6-AED3-0030658A6504 GUID type
host 2CA1D73C-7DE5-4F8C-81E0-40A0655F9A4A parameter definition class
host 3DA89D01-6896-4C78-9071-33B1CF6BF4CD parameter definition interface
host B710C2BC-DD00-4F3C-A8CC-ED5451F20BB4 UI element class
host 5977BECB-3906-4A95-974A-B9F7FB40DE76 UI element interface
host 1867872D-DA5C-4192-ABEA-AC39A45F2B8A background input
host 1867872A-DA5C-4192-ABEA-AC39A45F2B8A named input
host 1867872B-DA5C-4192-ABEA-AC39A45F2B8A output
host 79B43006-7971-11D6-B142-00306542A024 point type
host 52B99EB7-7103-11D6-A663-0030658A6504 choice type
host B6F8CE00-7233-11D6-ACF3-0030658A6504 slider type
host AA3FDAF4-7971-11D6-8793-00306542A024 colour type
host 27A179D8-7103-11D6-94F7-0030658A6504 check box type, int32 attributes
host 4EB1A950-7103-11D6-A663-0030658A6504 "Preset" popup type
host 0939E237-D8B8-0083-8357-AB474940BA18 point control
host F22BC77F-0E0A-00B0-B0A5-3EFAE9EFA7E1 choice control
host B456BE51-430D-00A9-A90E-0231CF964291 slider control
host 9D2FDAE5-CBC5-00B3-B384-1BBBCEFE5BD8 colour control
host DFDCD5CA-1E9A-00B0-B001-DFED26BEDE85 check box control
host 940D8D3A-730C-00A6-A684-B914C520A2FB push button control
host 1E2EDEA8-3314-00B0-B03B-F3C9C211D57A list item
host BD3BFEEB-042D-3AAE-BF21-70EBC74646A8 default value attribute
host 81864EE2-A3F1-3235-90C6-1B1651F03BF5 slider minimum attribute
host F41F6E7C-34D5-3F4F-B3FF-AB02AF32AE63 slider maximum attribute
host C38E4D31-42A1-4D8F-9580-CA8326597EEA attribute of the "Preset" popup and the keyframe box
host 72CFF9FA-4EC9-435C-B82A-BEC4B6452E59 button attribute
host 3CE128C3-4EFD-00A2-A282-D678B150F419 group attribute
# The parameter rows: effect index and identifier, one row per parameter
# in the effect's own order.
row 0 2C44757A-E30A-4443-AEFF-0975B3118308
row 0 75E17254-615B-4D4C-BDF5-EB407069CB8B
row 0 BFE5CFFE-D20A-4CE7-A58B-F59E7B3C3415
row 0 D82982A4-269A-4B8C-A3FB-F5310FECA98E
row 0 810E5F0B-2F09-4612-A920-D1B90F40C943
row 0 4DD2A83E-F3C7-4C92-B0E3-4A2E4D2466F1
row 0 8889BDBC-D5E8-4C41-AE64-688A47369DA5
row 0 EC54D19A-BB81-43D1-ACBB-3B42E27079EC
row 0 0837E34B-5C01-42CB-8680-CF729697C0EF
row 0 38DD1DC4-7F6C-4A31-B8C6-F9D9D7CD5FF2
row 0 87E197D0-E53F-4E67-BAF1-32551A0411B1
row 0 70198978-0F11-4A3B-AFAB-9A0B89CBE4D0
row 0 C60774E8-4A22-4F66-B039-C8CF30826626
row 0 640F499E-E5D0-472F-A3F6-A4F67EFA79A8
row 0 9A219F87-83F3-4D5D-B815-1648CBA3EF64
row 0 EAF5F16E-7F7F-42FC-B73C-F1B8FC75C348
row 0 A134CBB9-5663-4B09-894F-35DC4858D191
row 0 C229CCAA-2F64-49A6-8196-05578C856AC3
row 1 CA41EA2E-DCB4-4C51-8C19-419D9F550331
row 1 B75FC295-E0A0-4183-9875-FC2356B001B8
row 1 891BD77A-1B76-46C0-8E00-AFA9AE097080
row 1 4F79BC12-48F6-4749-8266-52371FE53071
row 1 EA1821E4-303B-44AE-8059-A80A2D88FF79
row 1 30B61252-6EE8-4680-A986-8E3EB43BF52A
row 1 3E8240D8-9B4C-4889-999A-1FC34F8F1D6C
row 1 D875AAD5-A77D-4730-87C1-6BF085981153
row 2 7ADB0D5A-C987-4694-8985-F34B649369AF
row 2 336869A2-5819-4218-B5B3-030444D25CEA
row 2 3988994B-9D7F-4B88-89B9-762D1E767282
row 2 1A20559B-4EB2-4D33-A632-7257925C495C
row 2 DCE6FD34-7D1C-4FC1-8543-9141713A93DC
row 2 EC03185B-4BBE-483D-BB0D-7A114633A3A8
row 2 FD63055D-5432-41CC-ADB7-445C751FBDEE
row 2 DEC44282-A8CB-4D1A-8A6E-447413A0DCC1
row 3 3B2255BF-1926-4FFA-99CE-BEEC624FE89C
row 3 7E23F7F2-BFD9-4AD4-B7DA-D4B3C4F71835
row 3 0CC81C2E-5472-4135-8D94-DF016892D535
row 3 94BE5239-7A6B-4826-A028-AB64230AF4D1
row 3 C89D79B1-A9F5-44A1-A85F-247090F28B0E
row 3 32DB4673-75CD-4078-8695-6E133EB91A1C
row 3 8E57FED5-CFB5-47FD-88F9-35E609A270D0
row 3 471E8C11-8925-401E-9734-B401252DF5D7
row 3 1BCD0E8C-41CA-49B3-8ED6-1CC639260EFB
row 4 AB65B6BC-EFFF-4FCA-8BB3-C54F351782BE
row 4 C74B64A2-69F3-4E04-A099-4BEFBFE3981E
row 4 43829031-9BBF-4426-947F-04F8462B6928
row 4 A2DFB673-48D3-4E46-B84D-51018FA1C35B
row 4 A7FC3C5F-F56F-42AC-9D64-986400667A67
row 4 5D10A7E2-3CBB-4C53-804F-708FB299804B
row 4 F5DEECB4-C57D-46BA-9503-9531DAEC2565
row 5 DA7BD63F-580A-4BDC-BC72-D5D5ED17B02B
row 5 3F4A39EC-32D0-4EC9-A0C3-F6DD65BB4820
row 5 DBD3DD6E-3DE4-4354-9029-A7C9704ACD2D
row 5 C817BEBD-FB0D-4BD7-954E-F0343F0E4CC4
row 5 A2C0B725-5C6C-414D-8852-F074059D1B6F
row 5 31E9C7ED-B498-496B-8FEB-FC792E49BBBF
row 5 42B977DF-FFD7-4E60-B755-BDB77584C658
row 5 492713AB-1079-4347-A802-34F6D034C5F4
row 5 74292665-72D8-41AC-9828-83FACE7501E0
row 5 12EE2306-A8C7-4648-912C-0958AABD4A07
row 5 ABAAEA95-18D6-4BDA-8CC0-91992ADEB527
row 5 11362E71-0585-4A80-8B61-AD6311EFD5C3
row 5 E04FC5C2-5A35-46F4-9ECB-72C8B934C66C
row 6 C6C8E553-2F30-48E7-A241-C1FADE6E5ADA
row 6 F3ECA058-21EE-4584-A26B-811C4B980EDA
row 6 470EDF17-6D91-40EB-84A1-25D9768C0979
row 6 BF5BD27A-5603-41B8-8F39-1EAED36AB827
row 6 4C86D808-2A22-4464-8E1E-977D8C11242C
row 7 EA4F5003-959F-45C3-8AEC-5F6DBBE7CEEF
row 7 E75DA5FB-EF34-45AF-BF73-33E2068E1158
row 7 D5AEBFCF-62E6-476A-BE65-26F0DC36697C
row 7 E23D86EF-79FD-4B50-B625-9DB5BBDC6B2E
row 7 1842A528-7E72-436A-9BB3-DC5DC3D90799
row 7 C6C9A9D7-07D1-4869-B314-DB984D42A8CE
row 7 245E81D7-B28A-4D6A-857D-586A32A47876
row 8 52FAA197-DFAE-4325-B734-1E5E59616F97
row 8 3B43C6F9-7B4D-48CD-A3EE-25E59C0F19BC
row 8 761DAB04-55C5-473E-A38A-ED914C79FC76
row 8 304C7AD9-81A2-4BE6-960D-D7213CDF657D
row 8 07C3FDE4-708B-4CDA-9A5B-31BE5A403817
row 8 D643C72A-2080-4F5E-975B-5D3717228B8A
row 8 6A24755F-9C84-4601-9167-3BAA74922A43
row 8 A51CC8CD-370C-4451-BA12-2E9115AEC19C
row 8 67D21D08-0940-4FBE-AC06-871E91DBA210
row 8 AFD9E6F4-CAE3-4F4E-90C5-3A919D1BD123
row 9 E85CCC5C-CBCA-4E18-8A98-0263AE739A39
row 9 54BF60DB-7B4D-486B-A8B7-678C166DE5D0
row 9 31633093-B2D8-40E8-B473-CB4E9543FE89
row 9 E5D4E4BB-F1EF-439D-A59E-1A49557C4ACC
row 9 9BD1F86A-9A19-4F16-8A63-315EB3EAF51C
row 9 8EB86316-8818-4606-B3D3-2ABDB1481DF0
row 9 33E999BE-3D75-4FA3-8579-2A5E42116798
row 10 0A2AAB40-445C-44D0-9724-82AA51A43CC8
row 10 C6415F0C-7819-471B-AA91-0053D2EF6AA1
row 10 0736532B-CD49-482C-BFED-55EF78D0B677
row 10 58D21B30-F64D-4D31-B292-1C5FDF3D2503
row 10 6959EF8A-403C-4990-9104-043A6231880E
row 10 B5DAD5E7-C9C7-4354-9F4A-C2E29535ABA0
row 10 D05C9257-EBA0-4647-821B-FD285EBEE440
row 11 0E394BAD-C8A0-47F9-84E3-0F6AE7FF52FA
row 11 23FC3B93-0672-40EA-9D63-28F306F9BABE
row 11 A75483F3-DD02-4E5F-975E-140E77ECF434
row 11 E0C9F8DC-602F-4074-A232-A8F179A01ACB
row 11 B2124B5A-0922-45A0-B9FD-BD8412A625FC
row 11 F4CB0B1B-4FF6-45F6-A4F2-41540A81955D
row 11 75AADB13-3D23-4E6D-B2E1-E3CF898471F5
)";

// The four identifiers of one effect line, in the order the line gives them; the effect's name
// after them is never read.
struct EffectIdentifiers {
  std::string component, classId, updateComponent, updateClass;
};

struct WrittenIdentifiers {
  // Lines are told apart by their first word. A blank line, such as the one right after the raw
  // string's opening, leaves key empty because the read fails, and falls through to the final
  // check.
  WrittenIdentifiers() {
    std::istringstream lines(kWrittenIdentifiers);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string key, id;
      words >> key;
      if (key == "plugin" || key == "vendor" || key == "control" || key == "host") {
        // The conditional expression picks the string to overwrite: plugin, vendor, or a newly
        // appended control entry. For a host line it picks id itself, so the assignment changes
        // nothing and the identifier is kept only in all.
        words >> id;
        (key == "plugin" ? plugin : key == "vendor" ? vendor : key == "control" ? controls.emplace_back() : id) = id;
        all.insert(id);
      } else if (key == "effect") {
        size_t index;
        EffectIdentifiers e;
        words >> index >> e.component >> e.classId >> e.updateComponent >> e.updateClass;
        // Effect lines must come in index order, 0, 1, 2 and so on, because the index is only
        // checked, never used to place the entry.
        EXPECT_EQ(index, effects.size()) << line;
        effects.push_back(e);
        all.insert({e.component, e.classId, e.updateComponent, e.updateClass});
      } else if (key == "row") {
        size_t index;
        words >> index >> id;
        // Rows may name any effect index. The outer vector grows to fit, so a row for effect 5
        // seen first leaves empty groups for effects 0 to 4, and later rows append to their
        // effect's group in the order written.
        if (index >= rows.size()) rows.resize(index + 1);
        rows[index].push_back(id);
        all.insert(id);
      } else {
        // Any other first word is a typo in the list. It is reported here instead of being
        // silently skipped.
        EXPECT_TRUE(key.empty() || key[0] == '#') << line;
      }
    }
  }

  std::string plugin, vendor;
  std::vector<std::string> controls;
  std::vector<EffectIdentifiers> effects;
  // For example, rows[3][2] is the identifier of effect 3's third parameter.
  std::vector<std::vector<std::string>> rows;  // by effect, in parameter order
  // A set collapses repeats, so its size equals the number of distinct identifiers. The first test
  // relies on this to detect any identifier written twice.
  std::set<std::string> all;
};

// The function-local static is built on the first call only. Any parsing EXPECT failures are
// therefore reported under whichever test runs first.
const WrittenIdentifiers& Written() {
  static const WrittenIdentifiers written;
  return written;
}

TEST(AvxIdentifiers, TheWrittenListHoldsTwelveEffectsAnd106DistinctRows) {
  const WrittenIdentifiers& w = Written();
  // ASSERT stops the test here, so the row counts below are never compared against a list with
  // missing or extra effects.
  ASSERT_EQ(w.effects.size(), 12u);
  std::vector<size_t> counts;
  size_t rows = 0;
  for (const auto& group : w.rows) {
    counts.push_back(group.size());
    rows += group.size();
  }
  // The expected group sizes add up to 106 rows. In the next check, 45 is the number of host lines
  // in the list, so the total is 2 + 48 + 106 + 6 + 45 = 207. The set holds that many only if no
  // identifier appears on two lines.
  EXPECT_EQ(counts, (std::vector<size_t>{18, 8, 8, 9, 7, 13, 5, 7, 10, 7, 7, 7}));
  // Each product identifier names one thing.
  EXPECT_EQ(w.all.size(), 2 + 12 * 4 + rows + w.controls.size() + 45);
}

// The tables the plug-in answers from, whole: every row, also those no
// definition shows (the ends of groups).
TEST(AvxIdentifiers, ThePluginsTablesHoldTheWrittenIdentifiers) {
  const WrittenIdentifiers& w = Written();
  // This guard makes w.effects[e] valid for every e in the loop below.
  ASSERT_EQ(w.effects.size(), static_cast<size_t>(kEffectCount));
  for (int32_t e = 0; e < kEffectCount; ++e) {
    SCOPED_TRACE(e);
    const avx::EffectTableEntry& entry = avx::kEffectTable[e];
    EXPECT_EQ(GuidString(entry.componentId), w.effects[e].component);
    EXPECT_EQ(GuidString(entry.classId), w.effects[e].classId);
    EXPECT_EQ(GuidString(entry.parameterUpdateComponentId), w.effects[e].updateComponent);
    EXPECT_EQ(GuidString(entry.parameterUpdateClassId), w.effects[e].updateClass);
    // The descriptor's rows include the group-end rows that no host definition shows. This makes
    // the table a full match for the written rows, not just the visible ones.
    const avx::EffectDescriptor rows = avx::EffectDescriptor::FromIndex(e);
    // ASSERT keeps the inner loop from indexing past the written group when the counts differ.
    ASSERT_EQ(static_cast<size_t>(rows.rowCount), w.rows[e].size());
    for (int32_t k = 0; k < rows.rowCount; ++k) EXPECT_EQ(GuidString(rows.GetParameterId(k)), w.rows[e][k]) << k;
  }
}

// The identifiers of one registration, in the order the host received them.
std::vector<std::string> Presented(const HostDefinitionFactory& factory) {
  // Identifiers are gathered per record in this order: class, interface, the record's GUID list,
  // input identifiers, then each attribute's identifier, type and GUID value.
  std::vector<std::string> ids;
  const auto add = [&ids](const Guid& id) {
    // Null GUIDs stand for unset slots and are dropped, so they never need an entry in the written
    // list.
    if (!IsEqualGuid(id, avx::kNullGuid)) ids.push_back(GuidString(id));
  };
  for (const auto& record : factory.records) {
    add(record->classId);
    add(record->iid);
    for (const Guid& id : record->guids) add(id);
    for (const auto& input : record->inputs) add(input.first);
    for (const RecordedAttribute& a : record->attributes) {
      add(a.attribute);
      add(a.type);
      // Only attributes whose type is the host "GUID type" from the list carry an identifier as
      // their value. The size check makes sure the memcpy reads exactly one Guid from the stored
      // bytes.
      if (a.value.size() == sizeof(Guid) && IsEqualGuid(a.type, GuidText("905DBB84-7104-11D6-AED3-0030658A6504"))) {
        Guid value;
        std::memcpy(&value, a.value.data(), sizeof value);
        add(value);
      }
    }
  }
  return ids;
}

// Registration shows the host only written identifiers, each effect its own
// component, class and parameter-update identifiers, and its parameters (and
// the groups they open) by their rows in the effect's order.
TEST(AvxIdentifiers, RegistrationPresentsTheWrittenIdentifiers) {
  const WrittenIdentifiers& w = Written();
  // The real effect library supplies the parameter descriptions that the registered definitions
  // are compared against below.
  RealLibrary real;
  ASSERT_NE(real.object, nullptr);
  LoadedAvx avx(L"", true);
  ASSERT_TRUE(avx.loaded());
  {
    AvxHost host;
    void* out = nullptr;
    ASSERT_EQ(avx.registerPlugin(&host, &out), avx::kAvxOk);
    // Plugin registration must produce exactly one definition. Its first two GUIDs are checked as
    // the plugin and vendor identifiers.
    ASSERT_EQ(host.factory.Definitions().size(), 1u);
    const RecordedDefinition& d = *host.factory.Definitions()[0];
    EXPECT_EQ(GuidString(d.guids[0]), w.plugin);
    EXPECT_EQ(GuidString(d.guids[1]), w.vendor);
    // Counting in a set gives 1 or 0, so this fails for any presented identifier missing from the
    // written list.
    for (const std::string& id : Presented(host.factory)) EXPECT_EQ(w.all.count(id), 1u) << id;
  }
  const std::set<std::string> controls(w.controls.begin(), w.controls.end());
  // Indices 0 to 11 register the effects, and indices 12 to 23 register their parameter-update
  // components. For example, index 15 gives e = 3 and checks effect 3's update component and
  // class.
  for (uint32_t index = 0; index < 2 * kEffectCount; ++index) {
    SCOPED_TRACE(index);
    const uint32_t e = index % kEffectCount;
    AvxHost host;
    void* out = nullptr;
    ASSERT_EQ(avx.registerComponent(&host, index, &out), avx::kAvxOk);
    ASSERT_FALSE(host.factory.Definitions().empty());
    const RecordedDefinition& d = *host.factory.Definitions()[0];
    const std::vector<std::string> presented = Presented(host.factory);
    for (const std::string& id : presented) EXPECT_EQ(w.all.count(id), 1u) << id;
    // A parameter-update registration is checked only by its component and class identifiers. The
    // continue skips the parameter comparison, which applies only to effects.
    if (index >= static_cast<uint32_t>(kEffectCount)) {
      EXPECT_EQ(GuidString(d.guids[0]), w.effects[e].updateComponent);
      EXPECT_EQ(GuidString(d.guids[2]), w.effects[e].updateClass);
      continue;
    }
    EXPECT_EQ(GuidString(d.guids[0]), w.effects[e].component);
    EXPECT_EQ(GuidString(d.guids[2]), w.effects[e].classId);
    // The effect's own registration must mention its parameter-update component somewhere, for
    // example as a GUID-valued attribute, not only in the separate registration.
    EXPECT_NE(std::find(presented.begin(), presented.end(), w.effects[e].updateComponent), presented.end());
    // The rows of the parameters and group headers the effect describes;
    // group ends define nothing.
    std::vector<std::string> rows;
    IVideoEffect* effect = real.object->CreateEffect(static_cast<int32_t>(e));
    ASSERT_NE(effect, nullptr);
    // The loop asks for parameters until GetParamInfo reports none at index k. The effect itself
    // therefore decides how many parameters it has.
    for (int32_t k = 0;; ++k) {
      ParamDescriptor p{};
      if (!effect->GetParamInfo(k, &p)) break;
      // A group whose groupStyle is 0 ends a group and defines nothing, so its row is skipped.
      // at() throws if the effect reports more parameters than the written rows, which fails the
      // test instead of reading past the group.
      if (p.kind != kParamGroup || p.groupStyle == 0) rows.push_back(w.rows[e].at(k));
    }
    // The effect from CreateEffect is released as soon as its parameters have been read, before
    // the records are examined.
    effect->Release();
    std::vector<std::string> shown;
    for (const auto& record : host.factory.records) {
      // Parameter records are recognised by the "parameter definition interface" identifier from
      // the host list.
      const bool parameter = IsEqualGuid(record->iid, GuidText("3DA89D01-6896-4C78-9071-33B1CF6BF4CD"));
      // Group headers carry no kind and name themselves with a non-null first GUID.
      const bool group = record->noKind && !record->guids.empty() && !IsEqualGuid(record->guids[0], avx::kNullGuid);
      // The shared controls, such as the presets and options groups, appear in every effect and
      // have no rows, so they are left out of the comparison.
      if ((parameter || group) && controls.count(GuidString(record->guids[0])) == 0) {
        shown.push_back(GuidString(record->guids[0]));
      }
    }
    // The comparison is made in order, so the host must receive the parameters and group headers
    // in the same order as the effect's own parameters.
    EXPECT_EQ(shown, rows);
  }
}

}  // namespace
}  // namespace tw::testing
