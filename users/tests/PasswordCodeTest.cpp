// The password code and the change-password dialog.
#include "testing/appfixture/CApplicationFixture.h"

#include "app/shell/CDialogOpeners.h"
#include "testing/cuttexts/CutTexts.h"
#include "users/CDialogChangePassword.h"
#include "users/PasswordCode.h"
#include "users/RegisterUserOpeners.h"
#include "users/tests/TypeText.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Each password must convert and give exactly the listed 32 hexadecimal digits. The Cyrillic word
// is six bytes in code page 1251 but twelve in UTF-8, so a code taken from the UTF-8 bytes would
// differ. An empty password still gives a code.
TEST(PasswordCodeTest, CodeIsTheDigestOfTheCodePage1251Bytes)
{
    struct Case {
        QString password;
        std::wstring code;
    };
    const Case cases[] = {
        // Not the digest of the UTF-8 bytes.
        {QStringLiteral("пароль"), L"749789e4982b0c563f6729aac100a614"},
        {QString(), L"d41d8cd98f00b204e9800998ecf8427e"},
        {QStringLiteral("abc"), L"9098b617171e5464c43a69093fed6963"},
    };
    // The password is printed with each failure because the code alone does not show which case
    // failed.
    for (const Case& test : cases) {
        std::wstring code;
        EXPECT_TRUE(MakePasswordCode(test.password, code)) << test.password.toStdString();
        EXPECT_EQ(code, test.code) << test.password.toStdString();
    }
}

// A Chinese character and an emoji, which UTF-16 holds as two code units, both lack a code page
// 1251 byte.
TEST(PasswordCodeTest, PasswordOutsideCodePage1251HasNoCode)
{
    // The conversion's '?' stand-in would give "пароль中" the code of "пароль?".
    for (const QString& password : {QStringLiteral("пароль中"), QStringLiteral("中"), QStringLiteral("a\U0001F600")}) {
        // The output is preset so the test can see that a failed call writes nothing to it.
        std::wstring code = L"untouched";
        EXPECT_FALSE(MakePasswordCode(password, code)) << password.toStdString();
        EXPECT_EQ(code, L"untouched");
    }
    // A real "?" converts, so the refusals above come from the unmappable characters and not from
    // "?" itself.
    std::wstring question;
    EXPECT_TRUE(MakePasswordCode(QStringLiteral("пароль?"), question));
}

class ChangePasswordTest : public CApplicationFixture
{
protected:
    // Registering the openers lets CDialogOpeners::Open find the change-password dialog.
    ChangePasswordTest() { RegisterUserOpeners(); }

    // Types both entries and presses OK; true when the dialog stayed open.
    static bool TypeAndPressOk(QDialog& dialog, const QString& first, const QString& second)
    {
        auto* password = FindByNumber<QLineEdit>(dialog, CDialogChangePassword::kPasswordEdit);
        auto* confirm = FindByNumber<QLineEdit>(dialog, CDialogChangePassword::kConfirmEdit);
        // Clearing first matters on a second try in the same dialog, where the earlier text is
        // still in the edits.
        password->clear();
        confirm->clear();
        TypeText(password, first);
        TypeText(confirm, second);
        // Button number 1 is pressed with a mouse click. An accepted dialog has closed, so
        // isVisible tells the outcome.
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, 1), Qt::LeftButton);
        return dialog.isVisible();
    }
};

TEST_F(ChangePasswordTest, RefusedEntriesKeepTheDialogOpenAndAcceptedOnesGiveTheCode)
{
    struct Case {
        QString first;
        QString second;
        // The box shown, empty when the dialog closes.
        QString box;
        std::wstring code;
    };
    // Refused entries: two different texts, texts that differ only in letter case, and a password
    // with a character outside code page 1251. Accepted entries: an empty password and a Cyrillic
    // one, whose codes match the first test.
    const Case cases[] = {
        {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("The entered passwords do not match"), L""},
        {QStringLiteral("Secret"), QStringLiteral("secret"), QStringLiteral("The entered passwords do not match"),
         L""},
        {QStringLiteral("пароль中"), QStringLiteral("пароль中"),
         QStringLiteral("An error occurred during password verification. Maybe too long password."), L""},
        {QString(), QString(), QString(), L"d41d8cd98f00b204e9800998ecf8427e"},
        {QStringLiteral("пароль"), QStringLiteral("пароль"), QString(), L"749789e4982b0c563f6729aac100a614"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.first.toStdString() + " / " + test.second.toStdString());
        // The critical box is expected only for refused entries; an accepted entry must show none.
        if (!test.box.isEmpty())
            Hooks().ExpectBox(test.box, QMessageBox::Critical);
        bool stayedOpen = false;
        Hooks().ExpectDialog(CDialogChangePassword::kDialogId, [&](QDialog& dialog) {
            stayedOpen = TypeAndPressOk(dialog, test.first, test.second);
            if (stayedOpen) {
                // What was typed is kept for another try.
                EXPECT_EQ(FindByNumber<QLineEdit>(dialog, CDialogChangePassword::kPasswordEdit)->text(), test.first);
                EXPECT_EQ(FindByNumber<QLineEdit>(dialog, CDialogChangePassword::kConfirmEdit)->text(),
                          test.second);
            }
        });
        std::wstring code = L"none";
        DialogRequest request;
        request.passwordCode = &code;
        // Open writes through request.passwordCode only when the dialog is accepted. A refused
        // case keeps "none" and returns Rejected.
        const int result = CDialogOpeners::Open(ShellDialog::ChangePassword, request);
        EXPECT_EQ(stayedOpen, !test.box.isEmpty());
        EXPECT_EQ(result, test.box.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(code, test.box.isEmpty() ? test.code : L"none");
        Hooks().VerifyAllUsed();
    }
}

TEST_F(ChangePasswordTest, SecondTryAfterAMismatchIsAccepted)
{
    Hooks().ExpectBox(QStringLiteral("The entered passwords do not match"), QMessageBox::Critical);
    CDialogChangePassword dialog;
    dialog.show();
    EXPECT_TRUE(TypeAndPressOk(dialog, QStringLiteral("abc"), QStringLiteral("abd")));
    // After a refused try no code is held yet.
    EXPECT_TRUE(dialog.GetPasswordCode().empty());
    // The second press closes the dialog, so TypeAndPressOk returns false.
    EXPECT_FALSE(TypeAndPressOk(dialog, QStringLiteral("abc"), QStringLiteral("abc")));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPasswordCode(), L"9098b617171e5464c43a69093fed6963");
}

TEST_F(ChangePasswordTest, EditsNeverShowTheTypedCharacters)
{
    CDialogChangePassword dialog;
    dialog.show();
    for (int number : {CDialogChangePassword::kPasswordEdit, CDialogChangePassword::kConfirmEdit}) {
        auto* edit = FindByNumber<QLineEdit>(dialog, number);
        TypeText(edit, QStringLiteral("Пароль1"));
        EXPECT_EQ(edit->text(), QStringLiteral("Пароль1"));
        // The edit displays seven masking characters for the seven typed ones, and none of them is
        // a typed character.
        EXPECT_EQ(edit->displayText().size(), 7);
        for (QChar typed : QStringLiteral("Пароль1"))
            EXPECT_FALSE(edit->displayText().contains(typed));
    }
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Change Password"));
    ExpectNoMissingTexts(dialog);
    Screenshot(dialog, QStringLiteral("change-password-dialog"));
    EXPECT_TRUE(TextsFit(dialog));
}

}
