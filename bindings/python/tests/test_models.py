"""Model files in Python: the binding's own reader held to the table of model
files the utility's reader is held to (tests/models/cases.json), the search
path with a user's own file before the shipped one, and fields read and
written through the port library's sim: and over prncfg-sim."""

import copy
import json
import pathlib
import warnings

import pytest

import prncfg
from prncfg import model_files

from conftest import needs_port_library, write_state

CASES = pathlib.Path(__file__).resolve().parents[3] / "tests" / "models"
TABLE = json.loads((CASES / "cases.json").read_text())


def case_text(case):
    if "file" in case:
        return (CASES / case["file"]).read_bytes().decode("utf-8")
    if "model" in case:
        return json.dumps(case["model"])
    doc = copy.deepcopy(TABLE["base"])
    for key, value in case.get("top", {}).items():
        if value is None:
            doc.pop(key, None)
        else:
            doc[key] = value
    if "fields" in case:
        doc["fields"] = case["fields"]
    return json.dumps(doc)


@pytest.mark.parametrize("case", TABLE["cases"], ids=[c["name"] for c in TABLE["cases"]])
def test_the_shared_table_of_model_files(case):
    if case["error"] is None:
        model = model_files.parse_model(case_text(case), "case.json")
        assert model.fields and model.file == "case.json"
    else:
        with pytest.raises(prncfg.ModelError) as raised:
            model_files.parse_model(case_text(case), "case.json")
        message = str(raised.value)
        assert message.startswith("case.json: ")
        assert case["error"] in message


def test_fields_spell_their_patterns_in_the_files_order():
    model = model_files.parse_model(json.dumps(TABLE["base"]), "counter-80.json")
    width = model.field("paperWidth")
    assert width.values == ["58 mm", "80 mm"]
    assert width.value_of("01") == "80 mm"
    assert width.value_of("10") == "unknown (10)"
    buzzer = model.field("buzzer")  # "on": "0"
    assert (buzzer.value_of("0"), buzzer.digits_of("off")) == ("on", "1")
    # bits [2, 1]: the first digit is bit 2; every other bit is left ('2').
    assert model_files.field_writes(model, {"paperWidth": "80 mm", "autoCut": "on"}) == {
        2: "22222201", 5: "22222122"}
    assert model_files.read_fields([width], {2: "11111110"}) == {"paperWidth": "unknown (10)"}
    eight = model_files.parse_model((CASES / "eight-bits.json").read_text(), "eight.json")
    assert eight.fields[0].values[:3] == ["p0", "p1", "p2"] and len(eight.fields[0].values) == 256


def write_model(folder, name, model_id, title, field="cutter"):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_text(json.dumps({
        "format": "prncfg-model", "version": 1, "model": model_id, "name": title,
        "fields": [{"name": field, "label": field.title(), "switch": 5, "bits": [3],
                    "default": "on"}]}))


@pytest.fixture
def user_config(tmp_path, monkeypatch):
    """An empty user's folder of its own, and no PRNCFG_MODEL_PATH."""
    config = tmp_path / "config"
    monkeypatch.setenv("XDG_CONFIG_HOME", str(config))
    monkeypatch.delenv("PRNCFG_MODEL_PATH", raising=False)
    return config / "prncfg" / "models"


@needs_port_library
def test_the_search_path_puts_a_users_file_first_and_lists_the_broken(user_config, tmp_path,
                                                                      monkeypatch):
    write_model(user_config, "virtual.json", "virtual", "My own")
    (user_config / "broken.json").write_text("{")
    write_model(user_config, "copy.json", "other", "Misnamed")
    first = tmp_path / "first"
    write_model(first, "shop.json", "shop", "From the path")
    monkeypatch.setenv("PRNCFG_MODEL_PATH", str(first))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        found = {model.id: model for model in prncfg.models()}
    assert found["virtual"].name == "My own"
    assert found["shop"].name == "From the path"
    assert "other" not in found
    reasons = sorted(str(w.message) for w in caught)
    assert len(reasons) == 2
    assert "broken.json: the file is not valid JSON" in reasons[0]
    assert 'its model is "other", but its file name says "copy"' in reasons[1]
    assert model_files.model_folders()[:2] == [str(first), str(user_config)]
    with pytest.raises(prncfg.ModelError, match='no model "nothing" is in the model folders'):
        prncfg.load_model("nothing")
    with pytest.raises(prncfg.ModelError, match='"Counter 80" is neither a model id'):
        prncfg.load_model("Counter 80")


@needs_port_library
def test_fields_through_sim_and_prncfg_sim(user_config, tmp_path, start_sim):
    state = write_state(tmp_path / "state.json", {2: "10000010", 8: "00000001"})
    with prncfg.open("sim:" + state, model="virtual") as printer:
        assert printer.model.id == "virtual"
        assert printer.get_fields(["paperWidth", "buzzer"]) == {
            "paperWidth": "unknown (10)", "buzzer": "on"}
        printer.set_fields({"paperWidth": "80 mm", "buzzer": "off"})
        assert printer.read_switches([2, 8]) == {2: "10000001", 8: "10000001"}
    # prncfg-sim of the model starts at its defaults.
    sim = start_sim("--model", "virtual")
    with prncfg.open(sim.uri, model="virtual") as printer:
        assert printer.get_fields() == {"printDensity": "normal", "paperWidth": "80 mm",
                                        "autoCut": "on", "buzzer": "off", "serviceMode": "off"}


@needs_port_library
def test_a_users_model_file_drives_python(user_config, tmp_path):
    write_model(user_config, "counter.json", "counter", "Ours", field="cutter")
    with prncfg.open("sim:" + str(tmp_path / "state.json"), model="counter") as printer:
        printer.set_fields({"cutter": "on"})
        assert printer.read_switches([5]) == {5: "00000100"}
        assert printer.get_fields() == {"cutter": "on"}


@needs_port_library
@pytest.mark.parametrize("values, error, words", [
    ({"paperWidht": "80 mm"}, ValueError, "did you mean paperWidth?"),
    ({"paperWidth": "80 MM"}, ValueError, 'takes "58 mm" or "80 mm", not \'80 MM\''),
    ({"serviceMode": "on"}, ValueError, "serviceMode (Service mode) is read-only"),
    ({"buzzer": True}, ValueError, 'takes "on" or "off"'),
    ({}, ValueError, "names no field"),
    (["buzzer"], TypeError, "maps field names"),
])
def test_a_wrong_field_sends_nothing(user_config, tmp_path, values, error, words):
    state = tmp_path / "state.json"
    with prncfg.open("sim:" + str(state), model="virtual") as printer:
        with pytest.raises(error) as raised:
            printer.set_fields(values)
        assert words in str(raised.value)
    assert not state.exists()  # no set command reached the printer


def test_a_broken_model_or_none_is_refused_before_the_port_opens(user_config, tmp_path):
    bad = tmp_path / "counter-80.json"
    bad.write_text(json.dumps({**TABLE["base"], "fields": [
        {"name": "paperWidth", "label": "Paper width", "switch": 2, "bits": [2, 1],
         "choices": {"58 mm": "00", "80 mm": "1"}}]}))
    with pytest.raises(prncfg.ModelError,
                       match=r'counter-80\.json: field paperWidth: choice "80 mm" has 1 digit'):
        prncfg.open("tcp:192.0.2.1", model=str(bad))
    with pytest.raises(ValueError, match="opened without a model"):
        model_files.field_names(None, None)
