// Suppliers through the real interface: a supplier, a purchase of two lines
// with landing costs (stock levels and average costs follow), a part payment,
// the purchase voucher, a cancellation by the owner; an accountant sees no
// "Annuler" and a cancellation he forges is refused.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrer, ouvrirModule, personne, evenementForge, connecter, AWA } from './outils.js';

const article = (id, code, nom, prixAchat) => ({
  id, code, nom, type: 'article', categorie: '', unite: 'sac', prixVente: prixAchat + 50, prixAchat,
  codeBarres: '', stockMin: 0, stockMax: 0, actif: true, creeLe: '2026-03-01T08:00:00.000Z',
});
const ARTICLES = [article('riz', 'ART-0001', 'Riz 25 kg', 100), article('huile', 'ART-0002', 'Huile 5 L', 200)];

const texte = (page, testid) => page.getByTestId(testid).textContent();

describe('fournisseur, achat, paiement, bon et annulation', () => {
  let k;
  before(async () => {
    k = await demarrer({ cles: { 'kobel-durim-articles-v1': ARTICLES } });
  });
  after(async () => k?.fermer());

  test('un achat de deux lignes avec frais met à jour les stocks et la dette', async () => {
    const { page } = k;
    await ouvrirModule(page, 'fournisseurs');
    await page.getByText('Aucun fournisseur pour l\'instant.').waitFor();
    assert.ok(await page.getByRole('button', { name: 'Nouvel achat' }).isDisabled());

    await page.getByRole('button', { name: 'Nouveau fournisseur' }).click();
    let dialogue = page.getByRole('dialog');
    await dialogue.getByRole('heading', { name: 'Nouveau fournisseur' }).waitFor();
    // The name is required: the message shows at the field.
    await dialogue.getByRole('button', { name: 'Enregistrer' }).click();
    await dialogue.locator('#erreur-nom').filter({ hasText: 'Le nom du fournisseur est obligatoire.' }).waitFor();
    await dialogue.getByLabel('Nom').fill('Sahel Distribution');
    await dialogue.getByLabel('Téléphone').fill('+227 90 12 34 56');
    await dialogue.getByRole('button', { name: 'Enregistrer' }).click();
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    await page.getByTestId('fournisseur-FOU-0001').waitFor();
    assert.match(await texte(page, 'fournisseur-FOU-0001'), /Sahel Distribution.*FOU-0001.*\+227 90 12 34 56.*—/);

    await page.getByRole('button', { name: 'Nouvel achat' }).click();
    dialogue = page.getByRole('dialog');
    await dialogue.getByRole('heading', { name: 'Nouvel achat' }).waitFor();
    const enregistrer = dialogue.getByRole('button', { name: 'Enregistrer l\'achat' });
    assert.ok(await enregistrer.isDisabled());  // no line has an article yet
    const ligne = (i) => dialogue.getByTestId(`ligne-${i}`);
    await ligne(0).getByLabel('Article').selectOption({ label: 'ART-0001 · Riz 25 kg' });
    await page.waitForFunction(() => document.querySelector('[name="prix-0"]').value === '100');
    await ligne(0).getByLabel('Quantité').fill('10');
    await dialogue.getByRole('button', { name: 'Ligne', exact: true }).click();
    await ligne(1).waitFor();
    await ligne(1).getByLabel('Article').selectOption({ label: 'ART-0002 · Huile 5 L' });
    await page.waitForFunction(() => document.querySelector('[name="prix-1"]').value === '200');
    await ligne(1).getByLabel('Quantité').fill('5');
    await dialogue.getByLabel('Frais d\'approche : transport, manutention (FCFA)').fill('300');
    await dialogue.getByTestId('resume-achat').filter({ hasText: 'Total : 2\u202F300 FCFA' }).waitFor();
    assert.equal(await dialogue.getByTestId('resume-achat').textContent(), 'Total : 2\u202F300 FCFA');
    // On credit: the amount paid becomes 0, then a part is paid.
    await dialogue.getByLabel('Mode de paiement').selectOption({ label: 'Crédit' });
    await page.waitForFunction(() => document.querySelector('[name="paye"]').value === '0');
    await dialogue.getByLabel('Montant payé maintenant (FCFA)').fill('1000');
    await dialogue.getByTestId('resume-achat').filter({ hasText: 'Dette fournisseur : 1\u202F300 FCFA' }).waitFor();
    await k.page.screenshot({ path: process.env.KOBEL_CAPTURES ? `${process.env.KOBEL_CAPTURES}/dialogue-achat.png` : undefined });
    await enregistrer.dblclick();
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    await page.getByText(/Achat ACH-\d{4}-000001 enregistré : le stock est mis à jour/).waitFor();
    const achats = JSON.parse(await k.lireCle('kobel-durim-achats-v1'));
    assert.equal(achats.length, 1);  // a double click records once
    assert.deepEqual([achats[0].total, achats[0].paye, achats[0].frais, achats[0].mode], [2300, 1000, 300, 'Crédit']);
    assert.match(achats[0].echeance, /^\d{4}-\d{2}-\d{2}$/);
    assert.match(await texte(page, 'fournisseur-FOU-0001'), /1\u202F300 FCFA/);
    assert.match(await texte(page, 'fournisseurs-chiffres'), /Je dois aux fournisseurs\s*1\u202F300 FCFA/);
    const ligneAchat = page.getByTestId(/^achat-ACH-/);
    assert.match(await ligneAchat.textContent(), /10 × Riz 25 kg, 5 × Huile 5 L.*2\u202F300 FCFA.*1\u202F000 FCFA/);
    await page.screenshot({ path: process.env.KOBEL_CAPTURES ? `${process.env.KOBEL_CAPTURES}/ecran-fournisseurs.png` : undefined });

    // The stock at the landed costs: 115 and 230.
    await ouvrirModule(page, 'stocks');
    assert.equal(await page.getByTestId('stock-ART-0001').getByTestId('niveau').textContent(), '10 sac');
    assert.equal(await page.getByTestId('stock-ART-0002').getByTestId('niveau').textContent(), '5 sac');
    await ouvrirModule(page, 'catalogue');
    assert.match(await texte(page, 'article-ART-0001'), /115 FCFA/);
    assert.match(await texte(page, 'article-ART-0002'), /230 FCFA/);
    await ouvrirModule(page, 'fournisseurs');

    // A part payment, prefilled with the debt.
    await page.getByTestId('fournisseur-FOU-0001').getByRole('button', { name: 'Payer' }).click();
    dialogue = page.getByRole('dialog');
    assert.equal(await dialogue.getByLabel('Montant payé (FCFA)').inputValue(), '1300');
    await dialogue.getByLabel('Montant payé (FCFA)').fill('500');
    await dialogue.getByLabel('Mode').selectOption({ label: 'Mobile money' });
    await dialogue.getByRole('button', { name: 'Enregistrer le paiement' }).dblclick();
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    await page.getByText('Paiement au fournisseur enregistré').waitFor();
    assert.match(await texte(page, 'fournisseur-FOU-0001'), /800 FCFA/);
    assert.equal(JSON.parse(await k.lireCle('kobel-durim-paiements-fournisseurs-v1')).length, 1);

    // The rest paid by the keyboard: "Payer" leaves the row, the focus goes to its "Modifier".
    await page.getByTestId('fournisseur-FOU-0001').getByRole('button', { name: 'Payer' }).focus();
    await page.keyboard.press('Enter');
    await dialogue.getByLabel('Montant payé (FCFA)').waitFor();
    assert.equal(await dialogue.getByLabel('Montant payé (FCFA)').inputValue(), '800');
    await page.keyboard.press('Enter');
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.activeElement?.dataset.action === 'fournisseurs.modifier');
    assert.equal(await page.getByTestId('fournisseur-FOU-0001').getByRole('button', { name: 'Payer' }).count(), 0);
  });

  test('le bon d’achat s’ouvre avec ses frais d’approche', async () => {
    const { page, contexte } = k;
    const onglet = contexte.waitForEvent('page');
    await page.getByTestId(/^achat-ACH-/).getByRole('button', { name: 'Bon d\'achat' }).click();
    const bon = await onglet;
    await bon.waitForLoadState();
    const corps = await bon.locator('body').textContent();
    assert.match(corps, /BON D'ACHAT/);
    assert.match(corps, /Sahel Distribution/);
    assert.match(corps, /Dont frais d'approche : 300 FCFA/);
    assert.match(corps, /TOTAL\s*2\u202F300 FCFA/);
    // One A4 sheet wide, on screen and printed (the sheet less its 12 mm margins),
    // with the invoice's header band and table.
    const largeur = await bon.evaluate(() => document.body.getBoundingClientRect().width);
    assert.ok(largeur <= 210 * 96 / 25.4 + 1, `largeur ${largeur}`);
    assert.equal(await bon.locator('header.entete').count(), 1);
    assert.equal(await bon.locator('tfoot tr.total').count(), 1);
    const pdf = (await bon.pdf({ format: 'A4', printBackground: true })).toString('latin1');
    assert.equal(pdf.match(/\/Type\s*\/Page\b/g).length, 1);
    assert.match(pdf, /\/MediaBox\s*\[0 0 595\.\d+ 842\.\d+\]/);
    await bon.setViewportSize({ width: Math.floor(186 * 96 / 25.4), height: 1000 });
    await bon.emulateMedia({ media: 'print' });
    const imprime = await bon.evaluate(() => [document.documentElement.scrollWidth, innerWidth]);
    assert.ok(imprime[0] <= imprime[1], `largeur imprimée ${imprime}`);
    await bon.emulateMedia({ media: 'screen' });
    await bon.screenshot({ path: process.env.KOBEL_CAPTURES ? `${process.env.KOBEL_CAPTURES}/bon-achat.png` : undefined, fullPage: true });
    await bon.close();
  });

  test('le propriétaire annule l’achat avec un motif', async () => {
    const { page } = k;
    await page.getByTestId(/^achat-ACH-/).getByRole('button', { name: 'Annuler' }).click();
    const boite = page.getByTestId('boite-saisie');
    await boite.getByText('Motif de l\'annulation').waitFor();
    await boite.locator('input').fill('Marchandise refusée');
    await boite.getByRole('button', { name: 'OK' }).click();
    await page.locator('tr.ligne-annulee').waitFor();
    assert.equal(await page.getByTestId(/^achat-ACH-/).getByRole('button', { name: 'Annuler' }).count(), 0);
    // Cancelled: nothing owed any more (the payment made stays, the excess is ignored).
    assert.match(await texte(page, 'fournisseur-FOU-0001'), /—/);
    const achats = JSON.parse(await k.lireCle('kobel-durim-achats-v1'));
    assert.equal(achats[0].annule, true);
    assert.equal(achats[0].motifAnnulation, 'Marchandise refusée');
    await ouvrirModule(page, 'stocks');
    assert.equal(await page.getByTestId('stock-ART-0001').getByTestId('niveau').textContent(), '0 sac');
  });
});

describe('droits du comptable', () => {
  let k;
  const achat = {
    id: 'achat-1', numero: 'ACH-2026-000001', date: '2026-03-20T09:00:00.000Z', fournisseurId: 'sahel', magasinId: 'principal',
    lignes: [{ articleId: 'riz', libelle: 'Riz 25 kg', quantite: 10, prixUnitaire: 100 }],
    frais: 0, total: 1000, paye: 0, mode: 'Crédit', echeance: '2026-04-19', note: '', annule: false,
  };
  before(async () => {
    k = await demarrer({
      cles: {
        'kobel-durim-articles-v1': ARTICLES,
        'kobel-durim-fournisseurs-v1': [{ id: 'sahel', code: 'FOU-0001', nom: 'Sahel Distribution', telephone: '', adresse: '', note: '', creeLe: '2026-03-01T08:00:00.000Z' }],
        'kobel-durim-achats-v1': [achat],
        'kobel-durim-utilisateurs-v1': [
          AWA,
          personne('issa', 'Issa', 'Garba', 'Comptable', '3333'),
        ],
      },
    });
  });
  after(async () => k?.fermer());

  test('le comptable ne voit pas « Annuler » et une annulation forgée est refusée', async () => {
    const { page } = k;
    await connecter(page, 'issa', '3333');
    await ouvrirModule(page, 'fournisseurs');
    const ligne = page.getByTestId('achat-ACH-2026-000001');
    await ligne.waitFor();
    assert.match(await texte(page, 'fournisseur-FOU-0001'), /1\u202F000 FCFA/);
    assert.equal(await ligne.getByRole('button', { name: 'Bon d\'achat' }).count(), 1);
    assert.equal(await ligne.getByRole('button', { name: 'Annuler' }).count(), 0);
    for (const e of [
      { action: 'fournisseurs.annuler', cible: 'achat-1' },
      { action: 'fournisseurs.confirmer-annulation', cible: 'achat-1', valeur: 'forgé' },
    ]) {
      const r = await evenementForge(page, e);
      assert.deepEqual(
        r.effets.filter((x) => x.type === 'alerte').map((x) => x.message),
        ['Action refusée : votre rôle ne permet pas cette opération.'],
      );
    }
    const achats = JSON.parse(await k.lireCle('kobel-durim-achats-v1'));
    assert.equal(achats[0].annule, false);
    assert.equal(await k.lireCle('kobel-durim-mouvements-v1'), null);
  });
});

describe('grand catalogue dans l’éditeur de lignes', () => {
  let k;
  // 80 stocked articles: the lines offer what the search finds.
  const beaucoup = Array.from({ length: 80 }, (_, i) =>
    article(`a${i + 1}`, `ART-${String(i + 1).padStart(4, '0')}`, i === 56 ? 'Riz parfumé 25 kg' : `Savon ${i + 1}`, 100 + i));
  before(async () => {
    k = await demarrer({
      cles: {
        'kobel-durim-articles-v1': beaucoup,
        'kobel-durim-fournisseurs-v1': [{ id: 'sahel', code: 'FOU-0001', nom: 'Sahel Distribution', telephone: '', adresse: '', note: '', creeLe: '2026-03-01T08:00:00.000Z' }],
      },
    });
  });
  after(async () => k?.fermer());

  test('chercher un article, le choisir : son prix reste, l’achat le garde', async () => {
    const { page } = k;
    await ouvrirModule(page, 'fournisseurs');
    await page.getByRole('button', { name: 'Nouvel achat' }).click();
    const dialogue = page.getByRole('dialog');
    await dialogue.getByRole('heading', { name: 'Nouvel achat' }).waitFor();
    const article0 = dialogue.getByTestId('ligne-0').getByLabel('Article');
    assert.equal(await article0.locator('option').count(), 1 + 60 + 1);
    assert.match(await article0.locator('option').last().textContent(), /20 autres articles : précisez la recherche/);
    const recherche = dialogue.getByLabel('Chercher un article');
    await recherche.fill('riz');
    await page.waitForFunction(() => document.querySelectorAll('[name="article-0"] option').length === 2);
    await article0.selectOption({ label: 'ART-0057 · Riz parfumé 25 kg' });
    // Both events of the choice are answered before the next one: the price stays.
    await dialogue.getByRole('button', { name: 'Ligne', exact: true }).click();
    await dialogue.getByTestId('ligne-1').waitFor();
    assert.equal(await dialogue.getByTestId('ligne-0').getByLabel('Prix unitaire').inputValue(), '156');
    // Enter in the search searches: it saves nothing, the chosen article stays.
    await recherche.fill('savon 7');
    await page.waitForFunction(() => document.querySelectorAll('[name="article-1"] option').length === 1 + 11);
    await recherche.press('Enter');
    await page.waitForTimeout(300);
    assert.equal(await k.lireCle('kobel-durim-achats-v1'), null);
    assert.equal(await article0.inputValue(), 'a57');
    await dialogue.getByTestId('ligne-0').getByLabel('Quantité').fill('2');
    await dialogue.getByTestId('resume-achat').filter({ hasText: 'Total : 312 FCFA' }).waitFor();
    // A typed number corrected: its message goes as soon as it reads.
    await dialogue.getByTestId('ligne-0').getByLabel('Quantité').fill('2x');
    await dialogue.getByRole('button', { name: 'Enregistrer l\'achat' }).click();
    const erreur = dialogue.locator('#erreur-quantite-0');
    await erreur.waitFor();
    await dialogue.getByTestId('ligne-0').getByLabel('Quantité').fill('2');
    await erreur.waitFor({ state: 'detached' });
    await page.screenshot({ path: process.env.KOBEL_CAPTURES ? `${process.env.KOBEL_CAPTURES}/achat-recherche.png` : undefined });
    await dialogue.getByRole('button', { name: 'Enregistrer l\'achat' }).click();
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    const achats = JSON.parse(await k.lireCle('kobel-durim-achats-v1'));
    assert.deepEqual(achats[0].lignes.map((l) => [l.articleId, l.quantite, l.prixUnitaire]), [['a57', 2, 156]]);
  });
});

describe('tableau des achats à 1366 et 1024 pixels', () => {
  let k;
  const fournisseur = (id, code, nom) => ({ id, code, nom, telephone: '+227 90 12 34 56', adresse: '', note: '', creeLe: '2026-03-01T08:00:00.000Z' });
  const achat = (n, lignes, total, paye) => ({
    id: `achat-${n}`, numero: `ACH-2026-00000${n}`, date: `2026-03-2${n}T09:00:00.000Z`, fournisseurId: 'ets', magasinId: 'principal',
    lignes, frais: 0, total, paye, mode: paye < total ? 'Crédit' : 'Espèces', echeance: paye < total ? '2026-04-30' : null, note: '', annule: false,
  });
  before(async () => {
    k = await demarrer({
      cles: {
        'kobel-durim-articles-v1': ARTICLES,
        'kobel-durim-fournisseurs-v1': [fournisseur('ets', 'FOU-0002', 'Établissements Moussa Hamani et Frères'), fournisseur('sahel', 'FOU-0001', 'Sahel')],
        'kobel-durim-achats-v1': [
          achat(3, [{ articleId: 'riz', libelle: 'Riz 25 kg', quantite: 1250, prixUnitaire: 600 }], 750000, 0),
          achat(2, [{ articleId: 'huile', libelle: 'Huile 5 L', quantite: 30, prixUnitaire: 900 }], 27000, 27000),
          achat(1, [{ articleId: 'riz', libelle: 'Riz 25 kg', quantite: 120, prixUnitaire: 11000 },
            { articleId: 'huile', libelle: 'Huile 5 L', quantite: 48, prixUnitaire: 200 }], 1329600, 500000),
        ],
      },
    });
  });
  after(async () => k?.fermer());

  // The lines of text each cell takes, and whether the purchases card scrolls sideways.
  const mesurer = (page) => page.evaluate(() => {
    const lignes = (el) => {
      const r = document.createRange();
      r.selectNodeContents(el);
      return new Set([...r.getClientRects()].filter((x) => x.width > 0).map((x) => Math.round(x.bottom))).size;
    };
    const carte = document.querySelector('[data-testid="achats"]');
    const cellules = [...carte.querySelectorAll('tbody td.nombre, tbody td.date-achat'),
      ...document.querySelectorAll('[data-testid="fournisseurs-liste"] td.telephone')];
    return {
      deborde: carte.scrollWidth - carte.clientWidth,
      coupees: cellules.filter((c) => lignes(c) > 1).map((c) => c.textContent),
      numeros: [...carte.querySelectorAll('tbody td:first-child strong')].map((s) => [s.textContent, lignes(s)]),
    };
  });

  test('montants, dates et téléphones sur une ligne ; à 1024 le tableau tient dans sa carte', async () => {
    const { page } = k;
    await ouvrirModule(page, 'fournisseurs');
    await page.getByTestId('achat-ACH-2026-000001').waitFor();
    await page.setViewportSize({ width: 1366, height: 768 });
    let m = await mesurer(page);
    assert.deepEqual(m.coupees, []);
    assert.equal(m.deborde, 0);
    // Wide enough: each number whole on one line.
    assert.deepEqual(m.numeros.map(([, n]) => n), [1, 1, 1]);
    await page.setViewportSize({ width: 1024, height: 640 });
    m = await mesurer(page);
    assert.deepEqual(m.coupees, []);
    assert.equal(m.deborde, 0);
    // Narrow: a number may take two lines, cut after its year only.
    for (const [numero, n] of m.numeros) assert.ok(n <= 2, `${numero} sur ${n} lignes`);
    const coupure = await page.evaluate(() => [...document.querySelector('[data-testid="achat-ACH-2026-000001"] strong').children].map((s) => s.textContent));
    assert.deepEqual(coupure, ['ACH-2026-', '000001']);
    await page.screenshot({ path: process.env.KOBEL_CAPTURES ? `${process.env.KOBEL_CAPTURES}/achats-1024.png` : undefined });
  });
});
