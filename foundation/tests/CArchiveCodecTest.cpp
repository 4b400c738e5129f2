// The object stream: field encodings, the shared numbering of classes and objects, and refused input.
#include "foundation/CArchiveException.h"
#include "foundation/CArchiveReader.h"
#include "foundation/CArchiveWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A chain of objects, each owning the next: depth tells how many follow.
class Node : public CArchivable
{
public:
    static const CArchiveClass kClass;

    const CArchiveClass& GetArchiveClass() const override { return kClass; }
    // Writes its own class record, then the value, then the child, with tag 0 for a null child.
    // Load must read them in this same order, as the stream carries no field names.
    void Store(CArchiveWriter& archive) override
    {
        archive.WriteClass(kClass);
        archive.WriteI32(value);
        archive.WriteObject(child.get());
    }
    // Each read names its field for the error message. ReadOwnedObject takes the child as a new
    // object, so a tag referring to an object already read, the parent included, is refused.
    void Load(CArchiveReader& archive) override
    {
        archive.ReadClass(kClass);
        value = archive.ReadI32(L"the value");
        child = archive.ReadOwnedObject<Node>(kClass);
    }

    std::int32_t value = 0;
    std::unique_ptr<Node> child;
};

// Schema 1 is the newest this class reads; a stream recording a higher schema for it is refused.
const CArchiveClass Node::kClass = {"Node", 1, nullptr, [] { return std::unique_ptr<CArchivable>(new Node); }};

// An object of a second class, with no fields of its own.
class Leaf : public CArchivable
{
public:
    static const CArchiveClass kClass;

    const CArchiveClass& GetArchiveClass() const override { return kClass; }
    // Leaf still writes and checks its own class record, which produces the extra six bytes per
    // leaf in the escape test.
    void Store(CArchiveWriter& archive) override { archive.WriteClass(kClass); }
    void Load(CArchiveReader& archive) override { archive.ReadClass(kClass); }
};

const CArchiveClass Leaf::kClass = {"Leaf", 1, nullptr, [] { return std::unique_ptr<CArchivable>(new Leaf); }};

// Builds `length` nodes: the head holds 0 and the rest hold 1, 2 and so on. A length below 2 gives
// a single node.
std::unique_ptr<Node> Chain(int length)
{
    auto head = std::make_unique<Node>();
    Node* last = head.get();
    for (int i = 1; i < length; ++i) {
        last->child = std::make_unique<Node>();
        last = last->child.get();
        last->value = i;
    }
    return head;
}

std::unique_ptr<Node> ReadNode(const Bytes& bytes)
{
    // The name starts every error message. The list holds the classes a stream may record; any
    // other class name is refused as unknown.
    CArchiveReader reader(bytes, L"Test stream", {&Node::kClass});
    return reader.ReadOwnedObject<Node>(Node::kClass);
}

// Returns the error text, or "(read)" when the stream is accepted. No expected message contains
// "(read)", so a wrongly accepted stream fails the search.
std::wstring ReadError(const Bytes& bytes)
{
    try {
        ReadNode(bytes);
    } catch (const CArchiveException& e) {
        return e.GetErrorMessage();
    }
    return L"(read)";
}

TEST(ArchiveCodec, WideStringsCarryTheMarkerAndTheirLengthInUtf16Units)
{
    struct Case {
        const char* name;
        std::wstring text;
        Bytes head; // the bytes before the code units
    };
    // After the three marker bytes FF FE FF comes the length. It takes one byte below 255;
    // otherwise 0xFF then 16 bits below 0xFFFE; otherwise 0xFFFF then 32 bits. So 254 fits in one
    // byte while 255 already takes the escape. Lengths count UTF-16 units, so 'м' plus one
    // character beyond U+FFFF is 1 + 2 = 3.
    const Case cases[] = {
        {"empty", L"", {0xFF, 0xFE, 0xFF, 0x00}},
        {"short", L"Ab", {0xFF, 0xFE, 0xFF, 0x02}},
        {"254 units", std::wstring(254, L'x'), {0xFF, 0xFE, 0xFF, 0xFE}},
        {"255 units", std::wstring(255, L'x'), {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
        {"0xFFFD units", std::wstring(0xFFFD, L'x'), {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
        {"0xFFFE units", std::wstring(0xFFFE, L'x'), {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {"beyond U+FFFF", L"м\U0001F600", {0xFF, 0xFE, 0xFF, 0x03}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CArchiveWriter writer;
        writer.WriteString(c.text);
        const Bytes& bytes = writer.GetBytes();
        ASSERT_GE(bytes.size(), c.head.size());
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.head.size())), c.head);
        CArchiveReader reader(bytes, L"Test stream");
        EXPECT_EQ(reader.ReadString(L"the text"), c.text);
        // The reader must stop exactly where the writer did, so a length that counted too few or
        // too many units shows here.
        EXPECT_EQ(reader.GetPosition(), bytes.size());
    }
    CArchiveWriter pair;
    pair.WriteString(L"\U0001F600");
    // U+1F600 goes out as the pair 0xD83D 0xDE00, each unit little-endian.
    EXPECT_EQ(pair.GetBytes(), (Bytes{0xFF, 0xFE, 0xFF, 0x02, 0x3D, 0xD8, 0x00, 0xDE}));
    // A high surrogate followed by 'A' instead of a low surrogate decodes to U+FFFD and keeps the
    // 'A'.
    const Bytes loneBytes = {0xFF, 0xFE, 0xFF, 0x02, 0x3D, 0xD8, 0x41, 0x00};
    CArchiveReader lone(loneBytes, L"Test stream");
    EXPECT_EQ(lone.ReadString(L"the text"), L"\xFFFD" L"A");
}

TEST(ArchiveCodec, ClassesAndObjectsShareOneNumbering)
{
    Node a;
    a.value = 7;
    Node b;
    b.value = 8;
    CArchiveWriter writer;
    writer.WriteObject(&a);
    writer.WriteObject(&b);
    writer.WriteObject(&a);
    writer.WriteObject(nullptr);
    // Tag 0 is null. Numbers start at 1 and count classes and objects together: Node's class is 1,
    // a is 2 and b is 3. A new object starts with its class, either as 0xFFFF with schema, name
    // length and name, or as 0x8000 | class number. A later mention is just the object's number.
    const Bytes expected = {
        0xFF, 0xFF, 0x01, 0x00, 0x04, 0x00, 'N', 'o', 'd', 'e', // class 1, a new
        0x01, 0x80, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00,         // object 2: own class record, value, no child
        0x01, 0x80, 0x01, 0x80, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, // object 3 by class reference
        0x02, 0x00,                                             // object 2 again
        0x00, 0x00};                                            // null
    EXPECT_EQ(writer.GetBytes(), expected);

    CArchiveReader reader(expected, L"Test stream", {&Node::kClass});
    const std::unique_ptr<Node> first = reader.ReadOwnedObject<Node>(Node::kClass);
    const std::unique_ptr<Node> second = reader.ReadOwnedObject<Node>(Node::kClass);
    EXPECT_EQ(first->value, 7);
    EXPECT_EQ(second->value, 8);
    // The reference is the object already read as number 2, handed back without ownership; tag 0
    // gives nullptr.
    EXPECT_EQ(reader.ReadObjectReference<Node>(Node::kClass), first.get());
    EXPECT_EQ(reader.ReadObjectReference<Node>(Node::kClass), nullptr);

    CArchiveWriter counts;
    // A count below 0xFFFF takes 16 bits. 0xFFFF itself is the escape and is followed by the count
    // in 32 bits.
    counts.WriteCount(5);
    counts.WriteCount(0xFFFF);
    EXPECT_EQ(counts.GetBytes(), (Bytes{0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
}

// 0x7FFF is the escape in 16 bits. It is followed by 32 bits whose top bit marks a class, as
// 0x8000 does in 16 bits. Class 0x8000 thus becomes FF 7F then 0x80008000, while node 0x7FFE still
// fits in 16 bits.
TEST(ArchiveCodec, NumbersFrom0x7FFFTakeTheEscapeAndThirtyTwoBits)
{
    // Node's class is number 1 and the nodes 2 to 0x7FFF; Leaf's class is 0x8000, the leaves 0x8001 and 0x8002.
    std::vector<Node> nodes(0x7FFE);
    Leaf first;
    Leaf second;
    CArchiveWriter writer;
    for (Node& node : nodes)
        writer.WriteObject(&node);
    // Only the bytes after the nodes are compared; the nodes use up the numbers up to 0x7FFF.
    const std::size_t tailAt = writer.GetBytes().size();
    writer.WriteObject(&first);
    writer.WriteObject(&second);
    // Node 0x7FFF's number equals the escape tag, so referring to it takes the 32-bit form as
    // well.
    writer.WriteObject(&nodes.back());
    writer.WriteObject(&nodes[nodes.size() - 2]);
    writer.WriteObject(&second);
    const Bytes tail(writer.GetBytes().begin() + static_cast<std::ptrdiff_t>(tailAt), writer.GetBytes().end());
    const Bytes expected = {
        0xFF, 0xFF, 0x01, 0x00, 0x04, 0x00, 'L', 'e', 'a', 'f', // class 0x8000, new
        0xFF, 0x7F, 0x00, 0x80, 0x00, 0x80,                     // the leaf's own class record
        0xFF, 0x7F, 0x00, 0x80, 0x00, 0x80,                     // the second leaf by class reference
        0xFF, 0x7F, 0x00, 0x80, 0x00, 0x80,                     // and its own class record
        0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00,                     // node 0x7FFF again
        0xFE, 0x7F,                                             // node 0x7FFE again, still in 16 bits
        0xFF, 0x7F, 0x02, 0x80, 0x00, 0x00};                    // the second leaf again
    EXPECT_EQ(tail, expected);

    // The reader builds the same numbering as it reads, so the 32-bit tags resolve to objects it
    // created itself.
    CArchiveReader reader(writer.GetBytes(), L"Test stream", {&Node::kClass, &Leaf::kClass});
    std::vector<std::unique_ptr<Node>> read;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        read.push_back(reader.ReadOwnedObject<Node>(Node::kClass));
    const std::unique_ptr<Leaf> firstRead = reader.ReadOwnedObject<Leaf>(Leaf::kClass);
    const std::unique_ptr<Leaf> secondRead = reader.ReadOwnedObject<Leaf>(Leaf::kClass);
    ASSERT_NE(secondRead, nullptr);
    EXPECT_EQ(reader.ReadObjectReference<Node>(Node::kClass), read.back().get());
    EXPECT_EQ(reader.ReadObjectReference<Node>(Node::kClass), read[read.size() - 2].get());
    EXPECT_EQ(reader.ReadObjectReference<Leaf>(Leaf::kClass), secondRead.get());
    EXPECT_EQ(reader.GetPosition(), reader.GetSize());
}

TEST(ArchiveCodec, NestingIsBounded)
{
    CArchiveWriter deepest;
    // A chain of kMaxDepth nodes is the deepest accepted; one node more is refused with the limit,
    // 16, in the message.
    deepest.WriteObject(Chain(CArchiveReader::kMaxDepth).get());
    EXPECT_EQ(ReadNode(deepest.GetBytes())->value, 0);

    CArchiveWriter tooDeep;
    tooDeep.WriteObject(Chain(CArchiveReader::kMaxDepth + 1).get());
    EXPECT_NE(ReadError(tooDeep.GetBytes()).find(L"Test stream nests objects deeper than 16 at offset"),
              std::wstring::npos);
}

TEST(ArchiveCodec, BadStreamsAreRefusedWithOffsetAndExpectation)
{
    // The new class record takes 10 bytes; the object's own class record 0x8001 and value 7
    // follow. So the tail added by `with` starts at offset 16, where the child tag is read.
    const Bytes header = {0xFF, 0xFF, 0x01, 0x00, 0x04, 0x00, 'N', 'o', 'd', 'e', 0x01, 0x80, 0x07, 0, 0, 0};
    const auto with = [&](Bytes tail) {
        Bytes bytes = header;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        const wchar_t* error;
    };
    // Each message gives the offset of the tag or field that failed, and a cut field also gives
    // the stream size and the bytes it needs. For example, a name length of 0xFFFF at offsets 4
    // and 5 makes the name start at 6 and need 65535 bytes of a 7-byte stream.
    const Case cases[] = {
        {"unknown class", {0xFF, 0xFF, 0x01, 0x00, 0x04, 0x00, 'N', 'o', 'p', 'e'},
            L"Test stream holds the unknown class 'Nope' at offset 0"},
        {"newer schema", {0xFF, 0xFF, 0x02, 0x00, 0x04, 0x00, 'N', 'o', 'd', 'e'},
            L"has the schema 2 for the class 'Node' at offset 0, expected 1 or below"},
        {"class recorded twice", with({0xFF, 0xFF, 0x01, 0x00, 0x04, 0x00, 'N', 'o', 'd', 'e'}),
            L"records the class 'Node' a second time at offset 16"},
        {"child is its own parent", with({0x02, 0x00}), L"refers again to object number 2 at offset 16"},
        {"reference to an unread class", {0x05, 0x80}, L"refers to class number 5 at offset 0"},
        {"reference instead of a new object", {0x03, 0x00}, L"refers again to object number 3 at offset 0"},
        {"own record of another class", {0xFF, 0xFF, 0x01, 0x00, 0x04, 0x00, 'N', 'o', 'd', 'e', 0x02, 0x80},
            L"has the tag 0x8002 at offset 10, expected the class record of 'Node'"},
        {"name longer than the stream", {0xFF, 0xFF, 0x01, 0x00, 0xFF, 0xFF, 'N'},
            L"Test stream of 7 bytes ends inside a class name at offset 6, which needs 65535 bytes"},
        {"escaped number cut short", {0xFF, 0x7F, 0x01},
            L"Test stream of 3 bytes ends inside an object of class 'Node' at offset 2, which needs 4 bytes"},
        {"escaped reference to an unread class", {0xFF, 0x7F, 0x00, 0x00, 0x01, 0x80},
            L"refers to class number 65536 at offset 0"},
        {"escaped object number as a new object", {0xFF, 0x7F, 0x02, 0x00, 0x00, 0x00},
            L"refers again to object number 2 at offset 0"},
        {"own record by an escaped object number",
            {0xFF, 0xFF, 0x01, 0x00, 0x04, 0x00, 'N', 'o', 'd', 'e', 0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00},
            L"has the tag 0x7FFF 0x00000001 at offset 10, expected the class record of 'Node'"},
    };
    // Escaped tags are read as little-endian 32 bits. 00 00 01 80 is the class bit plus 65536. 01
    // 00 00 00 lacks that bit, so it is object 1, not the class record Node's Load expects.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring error = ReadError(c.bytes);
        EXPECT_NE(error.find(c.error), std::wstring::npos) << testing::PrintToString(error);
    }

    // A length of two thousand million units is refused before any room is made for it.
    const Bytes hugeBytes = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0};
    // After the three marker bytes, the 0xFF and 0xFFFF escapes lead to the 32-bit length
    // 0x7FFFFFFF at offsets 6 to 9. At two bytes a unit that needs 4294967294 bytes from offset
    // 10, where only two remain.
    CArchiveReader huge(hugeBytes, L"Test stream");
    try {
        huge.ReadString(L"the text");
        ADD_FAILURE() << "a cut string was read";
    } catch (const CArchiveException& e) {
        EXPECT_NE(e.GetErrorMessage().find(L"ends inside the text at offset 10, which needs 4294967294 bytes"),
                  std::wstring::npos);
    }
    // Object 7 names nothing read yet on a fresh stream, so the reference throws instead of giving
    // a pointer.
    const Bytes referenceBytes = {0x07, 0x00};
    CArchiveReader reference(referenceBytes, L"Test stream", {&Node::kClass});
    EXPECT_THROW(reference.ReadObjectReference<Node>(Node::kClass), CArchiveException);
}

}
