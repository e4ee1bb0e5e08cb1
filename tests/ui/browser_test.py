"""The technician's screen in a real browser: headless Chromium, driven by
Selenium through chromedriver, on a real `prncfg ui` over the virtual
printer's state file. Exits 77 (skipped) when Chromium is not installed;
fails when it is but chromedriver or Selenium is not.

PRNCFG_CHROMIUM and PRNCFG_CHROMEDRIVER name the programs when they are not
on PATH; PRNCFG_UI_SCREENSHOT is where the page's picture is saved.
"""

import json
import os
import shutil
import sys
import tempfile
import unittest

from screen import Screen, fake_opener, state_bits, wait_for_file

SKIPPED = 77


def find(setting, *names):
    if os.environ.get(setting):
        return os.environ[setting]
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    return None


CHROMIUM = find("PRNCFG_CHROMIUM", "chromium", "chromium-browser")
CHROMEDRIVER = find("PRNCFG_CHROMEDRIVER", "chromedriver")

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.common.exceptions import StaleElementReferenceException
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    webdriver = None


def start_browser(profile_folder):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1280,1160",
                 "--user-data-dir=" + profile_folder):
        options.add_argument(flag)
    # Chromium's sandbox refuses to start as root (CI containers); a user
    # keeps it.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)


class Browser(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.state = os.path.join(self.folder.name, "state.json")
        # The printer starts with switch 1 at 00000001 and switch 8 at 10000000.
        switches = {str(n): "00000000" for n in range(1, 9)}
        switches.update({"1": "00000001", "8": "10000000"})
        with open(self.state, "w", encoding="utf-8") as f:
            json.dump({"switches": switches}, f)
        self.screen = Screen(port="sim:" + self.state)
        self.browser = start_browser(os.path.join(self.folder.name, "chromium-profile"))
        # The page draws the grid anew after each read: an element found just
        # before may be gone when it is looked at, and is looked up again.
        self.wait = WebDriverWait(self.browser, 20,
                                  ignored_exceptions=[StaleElementReferenceException])

    def tearDown(self):
        self.browser.quit()
        self.screen.close()
        self.folder.cleanup()

    def text(self, element_id):
        return self.browser.find_element(By.ID, element_id).text

    def wait_for_text(self, element_id, text):
        self.wait.until(lambda b: b.find_element(By.ID, element_id).text == text,
                        "%s never showed %r" % (element_id, text))

    def diff_lines(self, list_id="diff"):
        return [item.text for item in self.browser.find_elements(By.CSS_SELECTOR, "#%s li" % list_id)]

    def open_page(self):
        self.browser.get(self.screen.url)
        self.wait.until(lambda b: b.find_elements(By.ID, "bits-8"), "the grid never appeared")
        # The token has left the address bar for the cookie.
        self.assertNotIn("token", self.browser.current_url)

    def test_flip_a_bit_see_the_diff_write_and_read_back(self):
        self.open_page()
        self.assertEqual((self.text("bits-1"), self.text("hex-1")), ("00000001", "01"))
        self.assertEqual((self.text("bits-8"), self.text("hex-8")), ("10000000", "80"))
        self.assertEqual(self.text("bits-5"), "00000000")
        self.assertTrue(self.browser.find_element(By.ID, "write").get_attribute("disabled"))

        self.browser.find_element(By.ID, "bit-5-3").click()
        self.assertEqual(self.diff_lines(), ["switch 5 bit 3: 0 \u2192 1"])
        # The named option on that bit follows the grid.
        self.assertTrue(self.browser.find_element(By.ID, "option-switch5Bit3").is_selected())
        # Nothing is sent before Write.
        self.assertEqual(state_bits(self.state)[5], "00000000")

        self.browser.find_element(By.ID, "write").click()
        self.wait_for_text("bits-5", "00000100")
        self.assertEqual(self.text("hex-5"), "04")
        self.assertEqual(state_bits(self.state)[5], "00000100")
        self.assertEqual(state_bits(self.state)[1], "00000001")
        self.assertEqual(self.diff_lines()[0], "No changes yet: flip a bit or an option.")

    def test_fields_of_the_model_and_its_factory_defaults_are_written_on_write(self):
        # Switch 2's bits 2 and 1 at 10, a pattern paperWidth's choices do not name.
        with open(self.state, encoding="utf-8") as f:
            printer = json.load(f)
        printer["switches"]["2"] = "00000010"
        with open(self.state, "w", encoding="utf-8") as f:
            json.dump(printer, f)
        # The tree's virtual printer model, and no user's models of the machine.
        saved = os.environ.get("XDG_CONFIG_HOME")
        os.environ["XDG_CONFIG_HOME"] = os.path.join(self.folder.name, "config")
        try:
            screen = Screen(port="sim:" + self.state, global_args=["--model", "virtual"])
        finally:
            if saved is None:
                os.environ.pop("XDG_CONFIG_HOME")
            else:
                os.environ["XDG_CONFIG_HOME"] = saved
        self.screen.close()
        self.screen = screen
        self.open_page()
        self.wait.until(lambda b: b.find_elements(By.ID, "field-paperWidth"), "no fields")
        width = Select(self.browser.find_element(By.ID, "field-paperWidth"))
        self.assertEqual(width.first_selected_option.text, "unknown (10)")
        self.assertEqual([o.text for o in width.options],
                         ["58 mm", "80 mm (default)", "unknown (10)"])
        # Pointing at a bit names its field; a read-only field cannot be changed.
        self.assertEqual(self.browser.find_element(By.ID, "bit-2-1").get_attribute("title"),
                         "switch 2 bit 1: Paper width")
        self.assertFalse(self.browser.find_element(By.ID, "field-serviceMode").is_enabled())

        width.select_by_visible_text("80 mm (default)")
        self.assertEqual(self.diff_lines(), ["Paper width: unknown (10) \u2192 80 mm"])
        self.assertTrue(self.browser.find_element(By.ID, "bit-2-1").is_selected())
        self.assertFalse(self.browser.find_element(By.ID, "bit-2-2").is_selected())
        self.browser.find_element(By.ID, "discard").click()
        self.assertEqual(self.diff_lines()[0], "No changes yet: flip a bit or an option.")

        # Factory defaults stage the model's defaults; the buzzer (8.8 = 1,
        # off) already is at its default, and switch 1's bit 1, no field's,
        # stays as it is.
        self.browser.find_element(By.ID, "defaults").click()
        self.assertEqual(self.diff_lines(), ["Print density: light \u2192 normal",
                                             "Paper width: unknown (10) \u2192 80 mm",
                                             "Cut after each receipt: off \u2192 on"])
        self.assertEqual(state_bits(self.state)[2], "00000010")
        shot = os.environ.get("PRNCFG_UI_SCREENSHOT", os.path.join(os.getcwd(), "ui-screen.png"))
        self.assertTrue(self.browser.save_screenshot(shot), shot)

        self.browser.find_element(By.ID, "write").click()
        self.wait_for_text("bits-2", "00000001")
        bits = state_bits(self.state)
        self.assertEqual((bits[1], bits[2], bits[5], bits[8]),
                         ("00000011", "00000001", "00000100", "10000000"))
        self.assertEqual(self.diff_lines()[0], "No changes yet: flip a bit or an option.")

        # A profile's fields are shown as the fields, beside its other bits.
        profile = os.path.join(self.folder.name, "fields.json")
        with open(profile, "w", encoding="utf-8") as f:
            json.dump({"format": "prncfg-profile", "version": 1, "model": "virtual",
                       "switches": [{"number": 8, "bits": "02222221"}],
                       "fields": {"buzzer": "on"}}, f)
        self.browser.find_element(By.ID, "profile-file").send_keys(profile)
        self.wait.until(lambda b: b.find_element(By.ID, "file-preview").is_displayed())
        self.assertEqual(self.diff_lines("file-diff"),
                         ["Buzzer: off \u2192 on", "switch 8 bit 1: 0 \u2192 1"])

    def test_the_page_handed_to_the_desktop_brings_the_browser_to_the_screen(self):
        environment, record = fake_opener(self.folder.name)
        with Screen(port="sim:" + self.state, browser_env=environment) as screen:
            # Where xdg-open would send the user's browser.
            self.browser.get(wait_for_file(record)[0])
            self.wait.until(lambda b: b.find_elements(By.ID, "bits-8"), "the grid never appeared")
            self.assertEqual(self.browser.current_url,
                             "http://%s:%d/" % (screen.host, screen.port))
            self.assertEqual(self.text("bits-1"), "00000001")

    def test_a_profile_from_disk_is_shown_before_it_is_written(self):
        self.open_page()
        profile = os.path.join(self.folder.name, "counter.json")
        with open(profile, "w", encoding="utf-8") as f:
            json.dump({"format": "prncfg-profile", "version": 1,
                       "switches": [{"number": 8, "bits": "02222221"}]}, f)
        self.browser.find_element(By.ID, "profile-file").send_keys(profile)
        self.wait.until(lambda b: b.find_element(By.ID, "file-preview").is_displayed())
        self.assertEqual(self.diff_lines("file-diff"),
                         ["switch 8 bit 1: 0 \u2192 1", "switch 8 bit 8: 1 \u2192 0"])
        self.assertEqual(state_bits(self.state)[8], "10000000")
        self.browser.find_element(By.ID, "file-write").click()
        self.wait_for_text("bits-8", "00000001")
        self.assertEqual(state_bits(self.state)[8], "00000001")

    def test_a_failure_is_shown_as_the_utilitys_sentence(self):
        self.open_page()
        broken = os.path.join(self.folder.name, "broken.json")
        with open(broken, "w", encoding="utf-8") as f:
            f.write('{"format": "prncfg-switches", "version": 1, "switches": [}')
        self.browser.find_element(By.ID, "restore-file").send_keys(broken)
        self.wait.until(lambda b: b.find_element(By.ID, "error").is_displayed())
        self.assertEqual(self.text("error"), "The profile (uploaded) is not valid JSON at line 1, "
                         "column 58: unexpected '}'.")
        self.assertEqual(state_bits(self.state)[8], "10000000")


if __name__ == "__main__":
    # Only a machine without Chromium skips; with it, a missing driver or
    # Selenium is a setup fault to fix, not a reason to pass.
    if not CHROMIUM:
        print("skipped: chromium not found on PATH (set PRNCFG_CHROMIUM, or apt-get install "
              "chromium chromium-driver python3-selenium)")
        sys.exit(SKIPPED)
    missing = [name for name, found in (("chromedriver", CHROMEDRIVER),
                                        ("python3-selenium", webdriver)) if not found]
    if missing:
        print("chromium is installed but %s is not (apt-get install chromium-driver "
              "python3-selenium)" % " and ".join(missing))
        sys.exit(1)
    unittest.main()
