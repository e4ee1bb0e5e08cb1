-- man_page.lua: a pandoc filter that turns one of the docs/ pages into a
-- manual page, so that the page and the manual are one text.
--
-- The page's own title (its level-1 heading) gives way to a NAME section made
-- from the metadata `name` and `whatis`; every other heading moves up one
-- level, so that "##" becomes a section (.SH) and "###" a subsection (.SS).
-- Text before the first section becomes DESCRIPTION, a Synopsis section moves
-- to the top as man pages have it, and `see-also` adds a SEE ALSO section.
-- Blocks between the comments <!-- not in the manual --> and <!-- end -->
-- (what only a reader of the source tree needs: build-tree paths,
-- benchmarks) are left out. Links inside the page become plain text; links to other pages that have a
-- manual (metadata `page-ref`, "file.md=name(section)") name that manual.

local stringify = pandoc.utils.stringify

-- Room for a table's columns in a manual page read at 80 characters: man
-- makes the line 78 wide, the paragraph indent takes 7, and 3 more stay free
-- as a margin. tbl puts 3 spaces between two columns.
local kTableWidth = 68
local kColumnGap = 3
-- pandoc's man writer writes a relative width w as w * 70 en.
local kWriterScale = 70

local page_refs = {}

local function ReadMeta(meta)
  local refs = meta["page-ref"]
  if refs == nil then return end
  if type(refs) ~= "table" or refs.t ~= nil then refs = { refs } end
  for _, ref in ipairs(refs) do
    local file, page = stringify(ref):match("^([^=]+)=(.+)$")
    if file then page_refs[file] = page end
  end
end

-- Plain text as words and spaces.
local function Text(text)
  local inlines = pandoc.List()
  for word in text:gmatch("%S+") do
    if #inlines > 0 then inlines:insert(pandoc.Space()) end
    inlines:insert(pandoc.Str(word))
  end
  return inlines
end

local function Heading(level, text)
  return pandoc.Header(level, Text(text))
end

-- The rows of a simple table, header first, each a list of cell texts.
local function CellTexts(grid)
  local rows = {}
  local function Add(cells)
    local texts = {}
    for i, cell in ipairs(cells) do texts[i] = stringify(cell) end
    rows[#rows + 1] = texts
  end
  Add(grid.headers)
  for _, row in ipairs(grid.rows) do Add(row) end
  return rows
end

local function Length(text)
  return utf8.len(text) or #text
end

-- The longest word and the longest text of column i.
local function ColumnNeeds(rows, i)
  local longest_word, longest_text = 1, 1
  for _, row in ipairs(rows) do
    local text = row[i] or ""
    longest_text = math.max(longest_text, Length(text))
    for word in text:gmatch("%S+") do longest_word = math.max(longest_word, Length(word)) end
  end
  return longest_word, longest_text
end

-- Lines that text takes when filled into a column of width characters.
local function WrappedLines(text, width)
  local lines, used = 1, 0
  for word in text:gmatch("%S+") do
    local length = Length(word)
    if used > 0 and used + 1 + length > width then
      lines, used = lines + 1, length
    else
      used = used + (used > 0 and 1 or 0) + length
    end
  end
  return lines
end

-- Keeps the table on one page where it can: tbl warns when a row of text
-- blocks meets the foot of a page, which paginated output (lintian's check
-- among others) would otherwise show wherever the page happens to break.
-- The table takes a line per row of its tallest cell, and one for the rule
-- under the header.
local function KeepTogether(rows, width)
  local lines = 1
  for _, row in ipairs(rows) do
    local tallest = 1
    for i, text in ipairs(row) do
      tallest = math.max(tallest, WrappedLines(text, math.floor(width[i])))
    end
    lines = lines + tallest
  end
  return pandoc.RawBlock("man", ".ne " .. tostring(lines + 1))
end

-- Tables wider than the terminal get column widths that fit it: a column
-- whose text fits its fair share keeps its natural width, the others share
-- the rest in proportion to their text, and none is narrower than its longest
-- word. A table that fits is left to tbl's own layout.
local function FitTable(tbl)
  local grid = pandoc.utils.to_simple_table(tbl)
  local rows = CellTexts(grid)
  local count = #grid.widths
  local room = kTableWidth - kColumnGap * (count - 1)
  local minimum, natural, width, open = {}, {}, {}, {}
  local total = 0
  for i = 1, count do
    minimum[i], natural[i] = ColumnNeeds(rows, i)
    open[i] = true
    total = total + natural[i]
  end
  if total <= room then
    for i = 1, count do grid.widths[i] = 0 end
    return { KeepTogether(rows, natural), pandoc.utils.from_simple_table(grid) }
  end

  local left, settled = room, true
  repeat
    settled = true
    local open_count = 0
    for i = 1, count do if open[i] then open_count = open_count + 1 end end
    for i = 1, count do
      if open[i] and natural[i] <= left / open_count then
        width[i], open[i], left, settled = natural[i], false, left - natural[i], false
        break
      end
    end
  until settled
  local open_text = 0
  for i = 1, count do if open[i] then open_text = open_text + natural[i] end end
  for i = 1, count do
    if open[i] then width[i] = math.max(minimum[i], left * natural[i] / open_text) end
    grid.widths[i] = width[i] / kWriterScale
  end
  -- Narrow columns are set ragged-right: justifying a few words across a
  -- narrow cell leaves gaps, and lines that cannot be justified at all.
  return { KeepTogether(rows, width), pandoc.RawBlock("man", ".na"),
           pandoc.utils.from_simple_table(grid), pandoc.RawBlock("man", ".ad") }
end

local function FixLink(link)
  local target = link.target
  if target:sub(1, 1) == "#" then return link.content end
  local file = target:match("([^/#]+%.md)")
  if file == nil then return nil end
  local page = page_refs[file]
  if page == nil then return link.content end
  if stringify(link.content):find("%.md$") then return Text(page) end
  local inlines = pandoc.List(link.content)
  inlines:insert(pandoc.Space())
  inlines:insert(pandoc.Str("(" .. page .. ")"))
  return inlines
end

local function Restructure(doc)
  local meta = doc.meta
  local name = stringify(meta.name or "")
  local whatis = stringify(meta.whatis or "")
  if name == "" or whatis == "" then
    error("man_page.lua needs the metadata name and whatis")
  end

  -- Sections: the blocks before the first heading of level 2, then one list
  -- of blocks per heading of level 2 (or a later one of level 1).
  local description = pandoc.List()
  local sections = pandoc.List()
  local title_dropped = false
  local skipping = false
  for _, block in ipairs(doc.blocks) do
    local raw = block.t == "RawBlock" and block.text:match("^%s*(.-)%s*$") or nil
    if raw == "<!-- not in the manual -->" then
      skipping = true
    elseif raw == "<!-- end -->" then
      skipping = false
    elseif skipping then
      -- left out
    elseif block.t == "Header" and block.level == 1 and not title_dropped then
      title_dropped = true
    elseif block.t == "Header" and block.level <= 2 then
      sections:insert({ title = stringify(block.content):upper(), blocks = pandoc.List() })
    else
      if block.t == "Header" then block.level = block.level - 1 end
      local into = #sections == 0 and description or sections[#sections].blocks
      into:insert(block)
    end
  end

  local blocks = pandoc.List()
  blocks:insert(Heading(1, "NAME"))
  blocks:insert(pandoc.Para(Text(name .. " - " .. whatis)))
  local function Emit(section)
    blocks:insert(Heading(1, section.title))
    blocks:extend(section.blocks)
  end
  for _, section in ipairs(sections) do
    if section.title == "SYNOPSIS" then Emit(section) end
  end
  if #description > 0 then Emit({ title = "DESCRIPTION", blocks = description }) end
  local has_see_also = false
  for _, section in ipairs(sections) do
    if section.title ~= "SYNOPSIS" then Emit(section) end
    if section.title == "SEE ALSO" then has_see_also = true end
  end
  local see_also = stringify(meta["see-also"] or "")
  if see_also ~= "" and not has_see_also then
    blocks:insert(Heading(1, "SEE ALSO"))
    blocks:insert(pandoc.Para(Text(see_also)))
  end
  return pandoc.Pandoc(blocks, meta)
end

return {
  { Meta = ReadMeta },
  { Link = FixLink, Table = FitTable },
  { Pandoc = Restructure },
}
