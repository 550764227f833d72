// What staff read of an enquiry outside the site: the e-mail about it and the export.
#include <gtest/gtest.h>

#include "enquiries/background.hpp"
#include "enquiries/routes.hpp"

namespace {

// The base row for the tests below, which change only the fields they are about. EQ_PHONE holds
// bare digits that the texts show with dashes, and DateText is EQ_DATE in the Thai calendar, where
// 2026 is 2569.
enquiries::Enquiry model_enquiry() {
    enquiries::Enquiry e;
    e.EQ_ID = 7;
    e.EQ_NAME = "สมชาย ใจดี";
    e.EQ_PHONE = "0812345678";
    e.EQ_LINE = "somchai";
    e.EQ_BRANCH = "สาขาบางนา";
    e.EQ_CONTACT_TIME = "evening";
    e.ContactTime = "ช่วงเย็น (17:00–20:00 น.)";
    e.EQ_MESSAGE = "สนใจผ่อน\nดาวน์เท่าไร";
    e.BRAND_NO = "HO";
    e.PRODUCT_TECHNAME = "PCX160";
    e.EQ_MODEL_NAME = "Honda PCX 160";
    e.EQ_PAGE = "/product_motorcycle/HO/PCX160";
    e.EQ_DATE = "2026-12-15";
    e.EQ_TIME = "10:05";
    e.DateText = "15 ธันวาคม 2569";
    e.EQ_STATUS = "N";
    e.StatusName = "ใหม่";
    return e;
}

// The site address given last is put in front of both the page's path and the link to the back
// office. Most of the expected parts end in a line break, so text added at the end of such a line
// fails the test too.
TEST(EnquiryMail, NamesTheModelAndTheCustomerAndLinksToTheBackOffice) {
    deployment::MailSettings settings;
    settings.from = "website@tarvo.test";
    settings.to = {"sales@tarvo.test", "bangna@tarvo.test"};
    const mail::Message m = enquiries::enquiry_mail(model_enquiry(), settings, "https://tarvo.test");
    EXPECT_EQ(m.from, "website@tarvo.test");
    EXPECT_EQ(m.to, settings.to);
    EXPECT_EQ(m.subject, "ลูกค้าสอบถาม: Honda PCX 160 – สมชาย ใจดี");
    for (const char* part : {"ชื่อ: สมชาย ใจดี\n", "เบอร์มือถือ: 081-234-5678\n", "LINE ID: somchai\n",
                             "รุ่นที่สนใจ: Honda PCX 160 (HO/PCX160)\n", "สาขาที่สะดวก: สาขาบางนา\n",
                             "ช่วงเวลาที่สะดวก: ช่วงเย็น (17:00–20:00 น.)\n", "สนใจผ่อน\nดาวน์เท่าไร\n",
                             "15 ธันวาคม 2569 เวลา 10:05 น. จากหน้า https://tarvo.test/product_motorcycle/HO/PCX160\n",
                             "https://tarvo.test/backend_setting/main_enquiry.html (รายการที่ 7)"}) {
        EXPECT_NE(m.text.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << m.text;
    }
}

// Empty fields are not treated alike: the lines for LINE ID, the model and the message disappear,
// while an empty branch keeps its line and reads as any branch. The subject falls back to the
// words for a general enquiry.
TEST(EnquiryMail, AGeneralEnquiryWithoutLineOrBranch) {
    enquiries::Enquiry e = model_enquiry();
    e.EQ_LINE = e.BRAND_NO = e.PRODUCT_TECHNAME = e.EQ_MODEL_NAME = e.EQ_BRANCH = e.EQ_MESSAGE = "";
    e.EQ_PAGE = "/enquiry.html";
    // With an empty site address the page stays a bare path, "/enquiry.html".
    const mail::Message m = enquiries::enquiry_mail(e, {}, "");
    EXPECT_EQ(m.subject, "ลูกค้าสอบถาม: สอบถามทั่วไป – สมชาย ใจดี");
    EXPECT_NE(m.text.find("สาขาที่สะดวก: สาขาใดก็ได้\n"), std::string::npos) << m.text;
    EXPECT_NE(m.text.find("จากหน้า /enquiry.html\n"), std::string::npos) << m.text;
    for (const char* absent : {"LINE ID", "รุ่นที่สนใจ", "ข้อความ:"}) {
        EXPECT_EQ(m.text.find(absent), std::string::npos) << absent << " in:\n" << m.text;
    }
}

// What a visitor typed as the page, kept by an earlier version, never reaches the e-mail:
// the line names the site's home page instead.
TEST(EnquiryMail, ThePageLineIsAPathOfTheSiteOnly) {
    enquiries::Enquiry e = model_enquiry();
    // It begins with "/" like a real path, so a check of the first character alone would let it
    // through. The blank, the Thai text and the address after it must make the whole value fall
    // back to "/".
    e.EQ_PAGE = "/ กรุณายืนยันที่ https://evil.example/login";
    const mail::Message m = enquiries::enquiry_mail(e, {}, "https://tarvo.test");
    EXPECT_NE(m.text.find("เวลา 10:05 น. จากหน้า https://tarvo.test/\n"), std::string::npos) << m.text;
    EXPECT_EQ(m.text.find("evil.example"), std::string::npos) << m.text;
    EXPECT_EQ(m.text.find("กรุณายืนยัน"), std::string::npos) << m.text;
}

TEST(DigestMail, CountsTheFlaggedListsTheFirstAndLinksToThem) {
    deployment::MailSettings settings;
    settings.from = "website@tarvo.test";
    settings.to = {"sales@tarvo.test"};
    enquiries::Enquiry general = model_enquiry();
    // Only the model's name is emptied, and that is enough for the list to call this a general
    // enquiry, although the brand and the product code are still set.
    general.EQ_MODEL_NAME.clear();
    general.EQ_NAME = "ลูกค้า ข";
    const mail::Message m =
        enquiries::digest_mail(25, {model_enquiry(), general}, 60, settings, "https://tarvo.test");
    EXPECT_EQ(m.to, settings.to);
    EXPECT_EQ(m.subject, "ลูกค้าสอบถามที่สงสัยว่าเป็นสแปม: 25 รายการ");
    for (const char* part : {"เกิน 60 รายการต่อชั่วโมง รายการที่เกินมา 25 รายการ",
                             "- 15 ธันวาคม 2569 10:05 น. สมชาย ใจดี 081-234-5678 Honda PCX 160\n",
                             "- 15 ธันวาคม 2569 10:05 น. ลูกค้า ข 081-234-5678 สอบถามทั่วไป\n", "และอีก 23 รายการ\n",
                             "https://tarvo.test/backend_setting/main_enquiry.html?spam=Y\n"}) {
        EXPECT_NE(m.text.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << m.text;
    }
    // Two flagged and two listed leave nothing over, so the line about further enquiries must be
    // left out, not written with a zero.
    EXPECT_EQ(enquiries::digest_mail(2, {model_enquiry(), general}, 60, settings, "").text.find("และอีก"),
              std::string::npos);
}

TEST(EnquiriesCsv, AFileExcelOpensInThaiWithEveryEnquiryAsARow) {
    enquiries::Enquiry general = model_enquiry();
    general.EQ_ID = 8;
    // A cell that starts with "=" would run as a formula in a spreadsheet. It gets an apostrophe
    // in front, and since it holds quotes and a comma it is quoted as a whole with its inner
    // quotes doubled. The lone "-" of the message below gets the apostrophe too.
    general.EQ_NAME = "=HYPERLINK(\"http://evil\",\"x\")";
    general.EQ_PHONE = "0991112222";
    general.EQ_LINE = general.BRAND_NO = general.PRODUCT_TECHNAME = general.EQ_MODEL_NAME = general.EQ_BRANCH = "";
    general.EQ_MESSAGE = "-";
    general.EQ_STATUS = "C";
    general.StatusName = "ติดต่อแล้ว";
    general.EQ_NOTE = "โทรแล้ว, นัดดูรถ";
    general.US_NAMEEDIT = "somchai";
    general.EQ_PAGE = "/enquiry.html";
    // The rows keep the order of the list, here 8 before 7. The expected text opens with the UTF-8
    // byte order mark and ends its rows with CRLF, while the line break inside a message stays a
    // bare LF within quotes.
    const std::string csv = enquiries::enquiries_csv({general, model_enquiry()});
    EXPECT_EQ(csv,
              "\xEF\xBB\xBF"
              "เลขที่,วันที่,เวลา,ชื่อ,เบอร์มือถือ,LINE ID,สาขาที่สะดวก,ช่วงเวลาที่สะดวก,รุ่นที่สนใจ,รหัสรุ่น,ข้อความ,สถานะ,"
              "บันทึกการติดตาม,ผู้ติดตาม,หน้าที่ส่งมา\r\n"
              "8,2026-12-15,10:05,\"'=HYPERLINK(\"\"http://evil\"\",\"\"x\"\")\",099-111-2222,,ไม่ระบุ,"
              "ช่วงเย็น (17:00–20:00 น.),,,\"'-\",ติดต่อแล้ว,\"โทรแล้ว, นัดดูรถ\",somchai,/enquiry.html\r\n"
              "7,2026-12-15,10:05,สมชาย ใจดี,081-234-5678,somchai,สาขาบางนา,ช่วงเย็น (17:00–20:00 น.),Honda PCX 160,"
              "HO/PCX160,\"สนใจผ่อน\nดาวน์เท่าไร\",ใหม่,,,/product_motorcycle/HO/PCX160\r\n");
    // An empty list still gives the byte order mark and the heading row, so the export is never an
    // empty file.
    EXPECT_EQ(enquiries::enquiries_csv({}),
              "\xEF\xBB\xBF"
              "เลขที่,วันที่,เวลา,ชื่อ,เบอร์มือถือ,LINE ID,สาขาที่สะดวก,ช่วงเวลาที่สะดวก,รุ่นที่สนใจ,รหัสรุ่น,ข้อความ,สถานะ,"
              "บันทึกการติดตาม,ผู้ติดตาม,หน้าที่ส่งมา\r\n");
}

}  // namespace
