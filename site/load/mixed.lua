-- A mixed load on the site for wrk: the requests of a plan that site_load_plan wrote (the four
-- searches as the form posts them, their next pages, content pages and auxiliary tables), each
-- thread going through all of them from its own starting point, spread over the sessions of
-- the plan (every thread its own share of them, so that one session's requests rarely wait
-- for each other). Counts the answers that are not 2xx and the 200 pages of a length that
-- no request of the plan got when it was made (a failure text where a page should be).
--
--   wrk -t T -c C -d 60s -s site/load/mixed.lua http://127.0.0.1:PORT -- PLAN.lua T

local threads = {}
local created = 0

function setup(thread)
  thread:set("index", created)
  created = created + 1
  table.insert(threads, thread)
end

local plan, requests, sessions, lengths
local next_request, next_session = 1, 1
non2xx, unexpected = 0, 0

function init(args)
  plan = dofile(args[1])
  local thread_count = tonumber(args[2]) or 1
  requests = plan.requests
  -- This thread's share of the sessions.
  sessions = {}
  for i = index + 1, #plan.sessions, thread_count do
    table.insert(sessions, plan.sessions[i])
  end
  if #sessions == 0 then sessions = plan.sessions end
  lengths = {}
  for _, r in ipairs(requests) do lengths[r[4]] = true end
  next_request = 1 + math.floor(index * #requests / thread_count)
end

function request()
  local r = requests[next_request]
  next_request = next_request % #requests + 1
  local session = sessions[next_session]
  next_session = next_session % #sessions + 1
  local headers = { ["Cookie"] = "site_session=" .. session }
  if r[1] == "POST" then
    headers["Content-Type"] = "application/x-www-form-urlencoded"
    return wrk.format("POST", r[2], headers, r[3])
  end
  return wrk.format("GET", r[2], headers)
end

function response(status, headers, body)
  if status < 200 or status > 299 then
    non2xx = non2xx + 1
  elseif not lengths[#body] then
    unexpected = unexpected + 1
  end
end

function done(summary, latency, requests)
  local non2xx_all, unexpected_all = 0, 0
  for _, thread in ipairs(threads) do
    non2xx_all = non2xx_all + thread:get("non2xx")
    unexpected_all = unexpected_all + thread:get("unexpected")
  end
  local e = summary.errors
  local seconds = summary.duration / 1e6
  io.write(string.format("requests            %d in %.1f s\n", summary.requests, seconds))
  io.write(string.format("requests per second %.0f\n", summary.requests / seconds))
  io.write(string.format("latency p50         %.1f ms\n", latency:percentile(50) / 1000))
  io.write(string.format("latency p99         %.1f ms\n", latency:percentile(99) / 1000))
  io.write(string.format("latency max         %.1f ms\n", latency.max / 1000))
  io.write(string.format("non-2xx             %d\n", non2xx_all))
  io.write(string.format("unexpected pages    %d\n", unexpected_all))
  io.write(string.format("socket errors       %d (connect %d, read %d, write %d, timeout %d)\n",
                         e.connect + e.read + e.write + e.timeout, e.connect, e.read, e.write,
                         e.timeout))
end
