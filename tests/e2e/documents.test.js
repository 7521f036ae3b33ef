// The receipt (80 mm ticket) and the A4 invoice of a stored sale, opened from
// the sales module in a new tab: figures, escaped names, widths that fit the
// paper, and the PDF Chromium prints from them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrer, lireMessage, ouvrirModule } from './outils.js';

const CLIENT = `Awa & "Fils" <SARL>`;
const LONG = 'Savonnette-parfumée-au-karité-extra-douce-grand-format-familial-de-luxe';

const ligne = (libelle, quantite, prixUnitaire, remise = 0) => ({ articleId: null, libelle, quantite, prixUnitaire, remise });
const vente = (champs) => ({
  id: 'v1', numero: 'REC-2026-000001', date: '2026-03-31T08:15:00.000Z', clientId: null, lignes: [],
  remise: 0, total: 0, paye: 0, mode: 'Espèces', echeance: null, vendeur: '', origine: 'caisse', note: '',
  annulee: false, ...champs,
});
const VENTES = [
  vente({
    id: 'credit', numero: 'REC-2026-000002', clientId: 'c1',
    lignes: [ligne('Riz parfumé', 0.142, 1250), ligne(LONG, 2, 2500, 300)],
    remise: 78, total: 4800, paye: 3000, echeance: '2026-04-07', vendeur: 'Ibrahim Sani',
  }),
  vente({
    id: 'annulee', numero: 'FAC-2026-000001', origine: 'facture', lignes: [ligne('Huile 1 L', 1, 1250)],
    total: 1250, paye: 1250, annulee: true, annuleeLe: '2026-03-31T09:00:00.000Z', motifAnnulation: 'erreur',
  }),
];
const CLES = {
  'kobel-durim-structure': { nom: 'Boutique Awa', type: 'SARL', commune: 'Niamey V', region: 'Niamey', responsable: 'Awa Issa' },
  'kobel-durim-clients-v1': [{ id: 'c1', code: 'CLI-0001', nom: CLIENT, telephone: '90 00 00 00', adresse: 'Plateau', plafond: 0 }],
  'kobel-durim-ventes-v1': VENTES,
  'kobel-durim-sauvegarde-auto-active': 'non',
};

let app;
before(async () => { app = await demarrer({ cles: CLES }); });
after(async () => { await app?.fermer(); });

// A button of the sales module that prints a stored sale, as the register's
// rows carry them.
async function imprimer(page, action, id) {
  await page.evaluate(([a, c]) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.dataset.action = a;
    b.dataset.cible = c;
    b.textContent = 'Imprimer la vente';
    b.id = 'essai-impression';
    document.getElementById('essai-impression')?.remove();
    document.body.append(b);
  }, [action, id]);
  const [onglet] = await Promise.all([app.contexte.waitForEvent('page'), page.locator('#essai-impression').click()]);
  await onglet.waitForLoadState();
  return onglet;
}

// Widths in millimetres (96 px per inch) and amounts printed on one line.
async function mesures(onglet) {
  return onglet.evaluate(() => {
    const mm = (px) => Math.round((px * 25.4 / 96) * 10) / 10;
    const lignesDe = (el) => {
      const r = document.createRange();
      r.selectNodeContents(el);
      return new Set([...r.getClientRects()].map((x) => Math.round(x.top))).size;
    };
    return {
      corps: mm(document.body.getBoundingClientRect().width),
      defilement: document.documentElement.scrollWidth <= window.innerWidth,
      montantsSurUneLigne: [...document.querySelectorAll('.montant')].every((el) => el.textContent === '' || lignesDe(el) === 1),
      libelleLongSurPlusieursLignes: [...document.querySelectorAll('td')].some((td) => td.textContent.includes('Savonnette') && lignesDe(td) > 2),
    };
  });
}

// The page size (points) and the number of pages of a PDF Chromium printed.
function lirePdf(pdf) {
  const texte = pdf.toString('latin1');
  const boites = [...texte.matchAll(/\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/g)].map((m) => [Number(m[1]), Number(m[2])]);
  const pages = (texte.match(/\/Type\s*\/Page\b(?!s)/g) || []).length;
  return { boites, pages };
}
const points = (mm) => (mm * 72) / 25.4;

test('le reçu d\'une vente à crédit montre les chiffres, le reste et l\'échéance, et tient sur 80 mm', async () => {
  const { page } = app;
  await ouvrirModule(page, 'ventes-achats');
  const recu = await imprimer(page, 'documents.recu', 'credit');
  assert.equal(await recu.title(), 'Reçu REC-2026-000002');
  const texte = await recu.locator('body').innerText();
  for (const attendu of ['Boutique Awa', 'Niamey V · Niamey', 'Reçu n° REC-2026-000002', '31/03/2026 09:15',
    `Client : ${CLIENT}`, '0,142 × 1 250', '178', '2 × 2 500 − 300', '4 700', '− 78', '4 800 FCFA',
    'Payé (Espèces)', '3 000 FCFA', 'Reste à payer', '1 800 FCFA', 'Échéance', '07/04/2026',
    'Merci et à bientôt · Ibrahim Sani', 'ZAMBU KOLI']) {
    assert.ok(texte.replace(/\u202f/g, ' ').includes(attendu), `${attendu} dans\n${texte}`);
  }
  const source = await recu.evaluate(() => fetch(location.href).then((r) => r.text()));
  assert.ok(source.includes('Awa &amp; &quot;Fils&quot; &lt;SARL&gt;'), 'nom échappé dans la source');
  assert.ok(!source.includes(CLIENT));
  assert.ok(await recu.locator('img.logo').evaluate((img) => img.complete && img.naturalWidth > 0), 'logo affiché');

  const m = await mesures(recu);
  assert.ok(m.corps <= 76.1, `ticket de ${m.corps} mm`);
  assert.ok(m.montantsSurUneLigne, 'montants sur une ligne');
  assert.ok(m.libelleLongSurPlusieursLignes, 'libellé long replié');

  // Printed on an 80 mm roll, nothing sticks out.
  await recu.emulateMedia({ media: 'print' });
  await recu.setViewportSize({ width: 302, height: 1100 });
  assert.equal(await recu.getByRole('button', { name: 'Imprimer' }).isVisible(), false);
  assert.ok((await mesures(recu)).defilement, 'rien ne dépasse 80 mm');
  const pdf = lirePdf(await recu.pdf({ preferCSSPageSize: true, printBackground: true }));
  assert.equal(pdf.pages, 1);
  assert.ok(Math.abs(pdf.boites[0][0] - points(80)) < 1, `largeur ${pdf.boites[0][0]} pt`);
  // As long as what it prints (the last line, its inner margin and a little to tear it off): no blank roll.
  const fin = await recu.locator('body > p:last-of-type').evaluate((p) => p.previousElementSibling.getBoundingClientRect().bottom);
  const longueur = (pdf.boites[0][1] * 25.4) / 72;
  const contenu = (fin * 25.4) / 96;
  assert.ok(longueur >= contenu + 4 && longueur <= contenu + 20, `page de ${longueur} mm pour ${contenu} mm écrits`);
  await recu.close();
});

test('la facture A4 montre l\'entreprise, le client, les lignes, les totaux et tient sur 210 mm', async () => {
  const { page } = app;
  await ouvrirModule(page, 'ventes-achats');
  const facture = await imprimer(page, 'documents.facture', 'credit');
  assert.equal(await facture.title(), 'Facture REC-2026-000002');
  assert.equal(await facture.getByRole('heading', { level: 1 }).textContent(), 'FACTURE');
  assert.equal(await facture.getByRole('heading', { level: 2 }).textContent(), 'Boutique Awa');
  const texte = (await facture.locator('body').innerText()).replace(/\u202f/g, ' ');
  for (const attendu of ['SARL · Niamey V, Niamey', 'Awa Issa', 'N° REC-2026-000002', 'Date : 31/03/2026',
    `Client : ${CLIENT} · 90 00 00 00`, 'Plateau', 'À payer avant le 07/04/2026.',
    "Document établi avec ZAMBU KOLI. Les montants s'entendent sans taxe, sauf mention contraire."]) {
    assert.ok(texte.includes(attendu), `${attendu} dans\n${texte}`);
  }
  const cellules = async (selecteur) => (await facture.locator(selecteur).allInnerTexts()).map((t) => t.replace(/\u202f/g, ' ').trim());
  assert.deepEqual(await cellules('thead th'), ['Désignation', 'Quantité', 'Prix unitaire', 'Remise', 'Montant']);
  assert.deepEqual(await cellules('tbody tr:first-child td'), ['Riz parfumé', '0,142', '1 250 FCFA', '', '178 FCFA']);
  assert.deepEqual(await cellules('tbody tr:nth-child(2) td'), [LONG, '2', '2 500 FCFA', '300 FCFA', '4 700 FCFA']);
  assert.deepEqual(await cellules('tfoot td'), ['Remise sur le total', '− 78 FCFA', 'TOTAL', '4 800 FCFA',
    'Déjà payé', '3 000 FCFA', 'Reste à payer', '1 800 FCFA']);

  const m = await mesures(facture);
  assert.ok(m.corps <= 190.1, `contenu de ${m.corps} mm`);
  assert.ok(m.montantsSurUneLigne, 'montants sur une ligne');

  // Printed within the 12 mm page margins of an A4 sheet (186 mm), nothing sticks out.
  await facture.emulateMedia({ media: 'print' });
  await facture.setViewportSize({ width: 703, height: 1100 });
  assert.ok((await mesures(facture)).defilement, 'rien ne dépasse la largeur A4');
  const pdf = lirePdf(await facture.pdf({ preferCSSPageSize: true, printBackground: true }));
  assert.equal(pdf.pages, 1);
  assert.ok(Math.abs(pdf.boites[0][0] - points(210)) < 1 && Math.abs(pdf.boites[0][1] - points(297)) < 1,
    `page ${pdf.boites[0]} pt`);
  await facture.close();
});

test('une vente annulée porte la mention sur le reçu et sur la facture', async () => {
  const { page } = app;
  await ouvrirModule(page, 'ventes-achats');
  const recu = await imprimer(page, 'documents.recu', 'annulee');
  const texte = await recu.locator('body').innerText();
  assert.match(texte, /\*\*\* ANNULÉ \*\*\*/);
  assert.ok(!texte.includes('Reste à payer'));
  assert.ok(!texte.includes('Client :'));
  await recu.close();
  const facture = await imprimer(page, 'documents.facture', 'annulee');
  assert.equal(await facture.title(), 'Facture FAC-2026-000001');
  assert.equal(await facture.locator('.annulee').textContent(), 'ANNULÉE');
  assert.equal(await facture.locator('.annulee').evaluate((el) => getComputedStyle(el).color), 'rgb(187, 0, 0)');
  assert.match(await facture.locator('body').innerText(), /Client : Client comptant/);
  await facture.close();
});

test('dans la fenêtre, le poste ouvre la page ; un refus du poste est affiché', async () => {
  const k = await demarrer({ cles: CLES, hote: true, env: { KOBEL_OUVERTURE_CODE: '3' } });
  try {
    await ouvrirModule(k.page, 'ventes-achats');
    await k.page.evaluate(() => {
      const b = document.createElement('button');
      b.dataset.action = 'documents.recu';
      b.dataset.cible = 'credit';
      b.textContent = 'Reçu';
      b.id = 'essai-impression';
      document.body.append(b);
    });
    await k.page.locator('#essai-impression').click();
    assert.equal(await lireMessage(k.page), "Le document n'a pas pu être ouvert : Ouverture du document echouee : exit code: 3");
    const ouvertures = await k.ouvertures();
    assert.equal(ouvertures.length, 1);
    assert.match(ouvertures[0].at(-1), /Reçu-REC-2026-000002-\d+-\d+\.html$/);
    assert.equal(k.contexte.pages().length, 1, 'pas d\'onglet sous le poste');
  } finally {
    await k.fermer();
  }
});
